// The folds the validation deals crosses and parents into: balanced, and the same for the same seed.
#include <gtest/gtest.h>

#include <vector>

#include "cross_validation.hpp"

namespace {

TEST(cross_validation, fold_labels_are_balanced_and_repeatable) {
    using tandura::train::fold_labels;
    const std::vector<std::size_t> labels = fold_labels(23, 5, 99);
    EXPECT_EQ(labels, fold_labels(23, 5, 99));
    EXPECT_NE(labels, fold_labels(23, 5, 100));
    std::vector<int> sizes(5, 0);
    for (std::size_t l : labels) ++sizes.at(l);
    for (int size : sizes) EXPECT_TRUE(size == 4 || size == 5);
}

}  // namespace
