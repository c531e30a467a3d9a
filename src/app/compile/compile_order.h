// The order in which a compile runner starts a plan's maps.
#pragma once
#include <cstddef>
#include <vector>

#include "app/compile/compile_plan.h"

// The plan's places in the order their compiles start: list order.
std::vector<size_t> startOrder(const CompilePlan& plan);
