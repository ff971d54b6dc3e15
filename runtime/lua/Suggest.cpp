/*
 * Ranks known names by how likely a mistyped one stood for them. suggestions() runs its tests from
 * surest to loosest and returns at the first that yields something, with closest() as the last
 * resort. Both compare lengths before calling editDistance(), whose cost grows with the product of
 * the two lengths. Results are copies, so they outlive the candidates' storage.
 */
#include "lua/Suggest.h"

#include <algorithm>
#include <cctype>

namespace plexa::lua {

namespace {

// std::tolower is undefined for a negative value other than EOF, which a non-ASCII byte can be
// where char is signed.
char fold(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// The same letters, perhaps in another case: of equally close candidates the one meant most surely.
bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (fold(a[k]) != fold(b[k])) return false;
  return true;
}

}  // namespace

size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // One row serves the whole table: diagonal carries the previous row's value at j - 1, which
    // row[j - 1] has already lost.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const size_t cost = fold(a[i - 1]) == fold(b[j - 1]) ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  const size_t d = row[b.size()];
  return (d == 0 && a != b) ? 1 : d;
}

// The distance is at least the difference of the lengths: candidates that far off are never
// measured, so a name of megabytes costs no more than a short one.
bool lengthsWithin(std::string_view a, std::string_view b, size_t limit) {
  return (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) <= limit;
}

std::string closest(std::string_view name, const std::vector<std::string_view>& candidates) {
  const size_t limit = std::clamp<size_t>(name.size() / 3, 1, 3);
  std::string_view best;
  // Starting one past the limit lets the strict comparison below both enforce the limit and keep
  // the earlier of two equals.
  size_t bestDistance = limit + 1;
  for (std::string_view c : candidates) {
    if (sameLetters(name, c)) return std::string(c);
    if (!lengthsWithin(name, c, limit)) continue;
    const size_t d = editDistance(name, c);
    if (d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return std::string(best);
}

std::vector<std::string> suggestions(std::string_view name, const std::vector<std::string_view>& candidates) {
  for (std::string_view c : candidates)
    if (sameLetters(name, c)) return {std::string(c)};
  for (std::string_view c : candidates)
    if (lengthsWithin(name, c, 1) && editDistance(name, c) <= 1) return {std::string(c)};
  std::vector<std::string_view> starting;
  if (name.size() >= 3)
    for (std::string_view c : candidates) {
      // Also keeps c[k] in bounds below.
      if (c.size() <= name.size()) continue;
      bool prefix = true;
      for (size_t k = 0; k < name.size() && prefix; ++k) prefix = fold(c[k]) == fold(name[k]);
      if (prefix) starting.push_back(c);
    }
  if (!starting.empty()) {
    std::stable_sort(starting.begin(), starting.end(),
                     [](std::string_view a, std::string_view b) { return a.size() < b.size(); });
    if (starting.size() > 3) starting.resize(3);
    return std::vector<std::string>(starting.begin(), starting.end());
  }
  // Distances 0 and 1 are ruled out by now, so this adds only 2 or 3, which takes a name of at
  // least 6 characters (6 / 3 = 2).
  std::string best = closest(name, candidates);
  if (best.empty()) return {};
  return {best};
}

}  // namespace plexa::lua
