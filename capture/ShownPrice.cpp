// A price as the page shows it, with its number and currency read from the text.
#include "capture/ShownPrice.h"

#include <array>
#include <cstdlib>

#include "capture/shops/ShopRegistry.h"

namespace trawlbox {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A currency's signs and codes in the text, the longer ones first ("HK$" before "$").
struct CurrencyMark {
  std::string_view mark;
  std::string_view code;
};
constexpr std::array<CurrencyMark, 22> kCurrencyMarks = {{
    {"HK$", "HKD"}, {"US $", "USD"}, {"US$", "USD"}, {"C$", "CAD"},  {"A$", "AUD"},  {"RMB", "CNY"},
    {"CNY", "CNY"}, {"USD", "USD"},  {"HKD", "HKD"}, {"EUR", "EUR"}, {"GBP", "GBP"}, {"JPY", "JPY"},
    {"KRW", "KRW"}, {"CAD", "CAD"},  {"AUD", "AUD"}, {"￥", "CNY"},  {"¥", "CNY"},   {"元", "CNY"},
    {"€", "EUR"},   {"£", "GBP"},    {"₩", "KRW"},   {"$", "USD"},
}};

// Marks between two numbers that make them a range.
constexpr std::array<std::string_view, 7> kRangeMarks = {"-", "~", "～", "–", "—", "至", "to"};

std::string CurrencyOf(std::string_view text, ShopSite site) {
  const Shop* shop = FindShop(site);
  for (const CurrencyMark& mark : kCurrencyMarks) {
    if (text.find(mark.mark) == std::string_view::npos) continue;
    if ((mark.mark == "¥" || mark.mark == "￥") && shop != nullptr) {
      return std::string(shop->yenSignCurrency);
    }
    return std::string(mark.code);
  }
  return shop != nullptr ? std::string(shop->currency) : "";
}

// The number that starts at `at` (a digit); `end` is set after it.
double NumberAt(std::string_view text, std::size_t at, std::size_t& end) {
  std::string digits;
  std::size_t i = at;
  bool decimal = false;
  while (i < text.size()) {
    if (IsDigit(text[i])) {
      digits.push_back(text[i++]);
      continue;
    }
    std::size_t run = 0;
    while (i + 1 + run < text.size() && IsDigit(text[i + 1 + run])) ++run;
    if (text[i] == ',' && !decimal && run == 3) {
      i += 1;  // a thousands separator
      continue;
    }
    if ((text[i] == '.' || (text[i] == ',' && run > 0 && run < 3)) && !decimal && run > 0) {
      decimal = true;
      digits.push_back('.');
      ++i;
      continue;
    }
    break;
  }
  end = i;
  return std::strtod(digits.c_str(), nullptr);
}

// The text between two numbers with currency signs, codes and blanks left out.
std::string WithoutCurrencyAndBlanks(std::string_view between) {
  std::string rest(between);
  for (const CurrencyMark& mark : kCurrencyMarks) {
    for (std::size_t at = rest.find(mark.mark); at != std::string::npos;
         at = rest.find(mark.mark)) {
      rest.erase(at, mark.mark.size());
    }
  }
  std::string kept;
  for (const char c : rest) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') kept.push_back(c);
  }
  // A no-break space (U+00A0) or an ideographic one (U+3000) is a blank too.
  for (const std::string_view blank : {std::string_view("\xC2\xA0"), std::string_view("　")}) {
    for (std::size_t at = kept.find(blank); at != std::string::npos; at = kept.find(blank)) {
      kept.erase(at, blank.size());
    }
  }
  return kept;
}

}  // namespace

ShownPrice ParseShownPrice(std::string_view text, ShopSite site) {
  ShownPrice price;
  price.text = std::string(text);
  price.currency = CurrencyOf(text, site);
  std::size_t first = 0;
  while (first < text.size() && !IsDigit(text[first])) ++first;
  if (first == text.size()) return price;
  std::size_t end = first;
  price.amount = NumberAt(text, first, end);
  std::size_t second = end;
  while (second < text.size() && !IsDigit(text[second])) ++second;
  if (second == text.size()) return price;
  const std::string between = WithoutCurrencyAndBlanks(text.substr(end, second - end));
  for (const std::string_view mark : kRangeMarks) {
    if (between != mark) continue;
    std::size_t secondEnd = second;
    const double high = NumberAt(text, second, secondEnd);
    if (high >= *price.amount) {
      price.maximum = high;
    } else {  // written high end first
      price.maximum = price.amount;
      price.amount = high;
    }
    break;
  }
  return price;
}

}  // namespace trawlbox
