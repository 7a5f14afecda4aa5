#!/usr/bin/env bash
# The product and comment captures of Amazon against its fixture shop: two products (the second
# through the fallbacks) file by file, the first and the last comment page byte for byte.
# Usage: amazon_capture_test.sh <trawlbox executable>
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/shop_capture.sh"

program=$(realpath "$1")
e2e_enter_sandbox "$@"
e2e_install_program "$program"

shop_capture_setup
out=$E2E_TMP/out

cat > "$E2E_TMP/products.txt" <<LIST
https://www.amazon.com/dp/B0C1234567
https://www.amazon.com/dp/B0C7654321
LIST
collect --collect=product "--from=$E2E_TMP/products.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --categories=main,sku,detail,video,spec --timeout=30
[[ $status -eq 0 ]] || e2e_fail "products run ended with $status"

# Amazon: three colours, two videos, the details table, the seller's profile link.
check_folder "$out/B0C1234567" "
主图/主图_1.jpg|m.media-amazon.com/images/I/red_side.jpg
主图/主图_2.jpg|m.media-amazon.com/images/I/black_side.jpg
SKU图/Red.jpg|m.media-amazon.com/images/I/red_main.jpg
SKU图/Midnight Blue.jpg|m.media-amazon.com/images/I/blue_main.jpg
SKU图/Black.jpg|m.media-amazon.com/images/I/black_main.jpg
详情图片和视频/详情图_1.jpg|m.media-amazon.com/images/S/aplus/detail_1.jpg
详情图片和视频/详情图_2.jpg|m.media-amazon.com/images/S/aplus/detail_2.jpg
详情图片和视频/详情视频_1.mp4|m.media-amazon.com/images/S/vse-vms/detail_1.mp4
主图视频/主图视频.mp4|m.media-amazon.com/images/S/vse-vms/main.mp4"
check_text "$out/B0C1234567/元数据.txt" "商品id: B0C1234567
商品名称: Insulated Tumbler 20 oz 'Classic' & Lid
商品网站: https://www.amazon.com/dp/B0C1234567
店铺id: A1B2C3D4E5F6G7
店铺名称: Hydro Goods
店铺网站: https://www.amazon.com/gp/help/seller/at-a-glance.html?seller=A1B2C3D4E5F6G7"
check_text "$out/B0C1234567/规格参数.txt" 'Brand：HydroBrand
Capacity：20 Fluid Ounces
Size：20 oz/ 591 ml
'

# Amazon's fallbacks: a single "initial" variant, one video, no details table, the shop id
# and name from their second places.
check_folder "$out/B0C7654321" "
主图/主图_1.jpg|m.media-amazon.com/images/I/red_side.jpg
主图/主图_2.jpg|m.media-amazon.com/images/I/black_side.jpg
SKU图/initial.jpg|m.media-amazon.com/images/I/blue_main.jpg
主图视频/主图视频.mp4|m.media-amazon.com/images/S/vse-vms/solo.mp4"
[[ -d "$out/B0C7654321/详情图片和视频" ]] || e2e_fail "no description folder for B0C7654321"
check_text "$out/B0C7654321/元数据.txt" '商品id: B0C7654321
商品名称: Travel Mug
商品网站: https://www.amazon.com/dp/B0C7654321
店铺id: ATVPDKIKX0DER
店铺名称: Trekware
店铺网站: https://www.amazon.com/stores/Trekware/page/5678'
check_text "$out/B0C7654321/规格参数.txt" ''

cat > "$E2E_TMP/comments.txt" <<LIST
https://www.amazon.com/product-reviews/B0C1234567?pageNumber=1
https://www.amazon.com/product-reviews/B0C1234567?pageNumber=5
LIST
collect --collect=comments "--from=$E2E_TMP/comments.txt" "--save-location=$out" \
  "--subfolder-rule={id}" --timeout=30
[[ $status -eq 0 ]] || e2e_fail "comments run ended with $status"

# Amazon: the first page (only a next link) and the last one (only a previous link).
check_comments "$out/B0C1234567/评论/评论_第1页.txt" \
  '第1条评论：\nJane D.  Top Contributor\n5.0 out of 5 stars Keeps coffee hot\nReviewed in the United States on March 3, 2024\nColor: Red | Verified Purchase\nGreat tumbler.\nLid seals well. ☕\n\n\n第2条评论：\nRavi\nToo heavy\nReviewed in the United States on April 9, 2024\nHeavier than it looks.\n\n\n'
check_comments "$out/B0C1234567/评论/评论_第5页.txt" \
  '第1条评论：\nOld buyer\nStill fine\nReviewed in the United States on May 1, 2021\nThree years on.\n\n\n'
e2e_log "PASS"
