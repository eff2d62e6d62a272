// Notify messages a widget sent, as (message, data) pairs, for the widget tests.
#pragma once

#include <utility>
#include <vector>

typedef std::vector<std::pair<int, long>> Messages;

// The messages of the given kind, in order.
inline std::vector<long> of_kind(const Messages& m, int kind) {
  std::vector<long> out;
  for (const auto& p : m) {
    if (p.first == kind) out.push_back(p.second);
  }
  return out;
}
