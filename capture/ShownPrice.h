// A price as the page shows it, with its number and currency read from the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "capture/shops/ShopSite.h"

namespace trawlbox {

// A price as the page shows it, with the number and currency read from it where the text
// allows.
struct ShownPrice {
  std::string text;               // as shown ("79券后", "168起", "US $7.99", "¥10-20")
  std::optional<double> amount;   // the first number of the text; of a range, its low end
  std::optional<double> maximum;  // of a range ("10-20", "10~20", "10 至 20"), its high end
  std::string currency;           // ISO 4217 code; empty when unknown
  bool operator==(const ShownPrice&) const = default;
};

// Reads a shown price:
//  - the amount is the first number of the text (digits with an optional decimal point;
//    "," between digits groups thousands when three digits follow it, else it is the decimal
//    point: "1,299.00" is 1299, "7,99 €" is 7.99); words and marks around it ("券后", "起",
//    "元") are left aside;
//  - a range is two numbers with only a range mark ("-", "~", "～", "–", "—", "至", "to"),
//    blanks and currency signs between them: the amount is the low end, `maximum` the high
//    end;
//  - the currency comes from a sign or code in the text ("¥", "￥", "元", "RMB", "CNY": CNY;
//    "US $", "US$", "USD", "$": USD; "HK$", "HKD": HKD; "€", "EUR": EUR; "£", "GBP": GBP;
//    "₩", "KRW"; "JPY"; "C$", "CAD"; "A$", "AUD"), a yen sign standing for the currency the
//    shop's row gives it (Amazon's is Japan's); a text without one has the shop's one
//    currency when its row names one (the shops that sell in yuan only), else none.
// A text without a number has no amount. Pure.
ShownPrice ParseShownPrice(std::string_view text, ShopSite site);

}  // namespace trawlbox
