function getTmallComment() {
  var result = {};
  // The page number of the last comment list request the page made; it exists only once the
  // page has asked for a page of comments. A number 0 (or none) is kept as it came.
  var pageNum = tmall_review_page?.pageNum;
  result.pageNo = pageNum ? pageNum + "" : pageNum;

  result.comments = [];
  var comments = document.body.querySelectorAll('#root div[class^="Comment--root--"]');
  for (var i = 0; i < comments.length; i++) {
    result.comments.push(comments[i].innerText.replace(/\u00A0/g, " "));
  }

  trawlbox.itemData.addIdentity(result, tmall_config.data);
  return result;
}
getTmallComment();
