#include "app/compile/compile_order.h"

#include <numeric>

std::vector<size_t> startOrder(const CompilePlan& plan) {
  std::vector<size_t> order(plan.maps.size());
  std::iota(order.begin(), order.end(), size_t(0));
  return order;
}
