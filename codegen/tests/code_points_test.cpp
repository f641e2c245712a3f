#include "emit/code_points.hpp"

#include <gtest/gtest.h>

namespace zolva::emit {
namespace {

// The ASCII shortcut must give ICU's own answers.
TEST(IdentifierProperty, AgreesWithIcuOnAscii) {
    for (UProperty property : {UCHAR_ID_START, UCHAR_ID_CONTINUE, UCHAR_XID_START, UCHAR_XID_CONTINUE})
        for (UChar32 c = 0; c < 0x80; ++c)
            EXPECT_EQ(has_identifier_property(c, property),
                      static_cast<bool>(u_hasBinaryProperty(c, property)))
                << "code point " << c << ", property " << property;
    EXPECT_TRUE(has_identifier_property(0xE9, UCHAR_XID_START));  // é
    EXPECT_FALSE(has_identifier_property(-1, UCHAR_ID_CONTINUE));
}

}  // namespace
}  // namespace zolva::emit
