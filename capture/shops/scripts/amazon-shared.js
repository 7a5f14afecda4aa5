// Shared by the Amazon scripts.
trawlbox.shop = {
  // The brand a byline names, without the words of the site's language around it: "Visit
  // the X Store", "Brand: X" and their forms on the Portuguese, Spanish and Arabic sites; a
  // byline of another form is kept whole. Text as the page shows it, trimmed.
  brandOfByline: function (text) {
    var line = trawlbox.shownPageText(text);
    if (typeof line != "string") return line;
    line = line.replace(/\s+/g, " ");
    var forms = [
      /^Visit the (.+) Store$/i,
      /^Brand: ?(.+)$/i,
      /^Visite a loja (?:(?:da|do|de) )?(.+?)(?: \([^)]*\))?$/i,
      /^Marca: ?(.+)$/i,
      /^Visita la tienda (?:de )?(.+?)(?: \([^)]*\))?$/i,
      /^زيارة متجر (.+)$/,
      /^العلامة التجارية: ?(.+)$/,
    ];
    for (var i = 0; i < forms.length; i++) {
      var found = forms[i].exec(line);
      if (found && found[1].trim() != "") return found[1].trim();
    }
    return line;
  },
};
