#include "host/ui/ShapeGeometry.h"
#include <gtest/gtest.h>
TEST(ShapeGeometry, Placeholder) { EXPECT_TRUE(hostui::ParseListFormula("POLYLINE(0,0,1,2)").size() == 4); }
