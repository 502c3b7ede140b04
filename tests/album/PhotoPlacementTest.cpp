// Where photos may lie: in the bytes between the program and the album header, no two
// sharing a byte, as every album our writers make has them.
#include <gtest/gtest.h>

#include "PhotoPlacement.h"

namespace {

TEST(PhotoPlacement, EveryPartInTheAreaAndNoByteShared)
{
    // The area is [100, 1000): a program of 100 bytes, the header at 1000.
    struct TCase {
        const char* what;
        std::vector<TPhotoEntry> photos;
        const char* fault; // "" when the album is sound; else part of the message
    };
    const TCase cases[] = {
        {"as the writer lays them out", {{100, 300}, {400, 500}}, ""},
        {"in another order, with gaps", {{700, 50}, {100, 10}, {300, 1}}, ""},
        {"no photos", {}, ""},
        {"the same photo twice", {{100, 300}, {100, 300}}, "photo 1 (300 bytes at offset 100) shares bytes with photo 0"},
        {"one byte shared", {{100, 301}, {400, 500}}, "photo 1 (500 bytes at offset 400) shares bytes with photo 0"},
        {"one inside another", {{100, 800}, {300, 10}}, "photo 1 (10 bytes at offset 300) shares"},
        {"the later in the table named first", {{600, 100}, {100, 550}},
         "photo 1 (550 bytes at offset 100) shares bytes with photo 0 (100 bytes at offset 600)"},
        {"into the header", {{100, 300}, {400, 601}}, "photo 1 (601 bytes at offset 400) lies outside"},
        {"into the program", {{99, 300}}, "photo 0 (300 bytes at offset 99) lies outside"},
        {"spanning the whole file", {{0, 1300}}, "photo 0 (1300 bytes at offset 0) lies outside"},
        {"offset and size that wrap past 4 GiB", {{800, 0xFFFFFF00u}}, "lies outside"},
        {"past the header", {{100, 900}, {2000, 1}}, "photo 1 (1 bytes at offset 2000) lies outside"},
        {"an empty photo at the header", {{100, 900}, {1000, 0}}, ""},
        {"an empty photo inside another", {{100, 900}, {500, 0}}, ""},
        {"an empty photo past the end", {{100, 900}, {5000, 0}}, ""},
        {"an empty photo in the program (a table cut short reads as zeros)", {{0, 0}, {100, 900}}, ""},
    };
    for (const TCase& c : cases) {
        const std::string fault = PhotoPlacementFault(c.photos, TPhotoArea{100, 1000});
        if (*c.fault == 0)
            EXPECT_EQ(fault, "") << c.what;
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
    }
}

// 65535 photos, each spanning the whole area: the first shared byte is found at once.
TEST(PhotoPlacement, AFullTableOfOverlapsIsRefused)
{
    const std::vector<TPhotoEntry> photos(65535, TPhotoEntry{100, 900});
    EXPECT_NE(PhotoPlacementFault(photos, TPhotoArea{100, 1000}).find("photo 1 (900 bytes at offset 100) "
                                                                                    "shares bytes with photo 0"),
              std::string::npos);
    std::vector<TPhotoEntry> apart(65535);
    for (uint32_t i = 0; i < apart.size(); ++i)
        apart[i] = {100 + 10 * (65534 - i), 10}; // in reverse order, touching
    EXPECT_EQ(PhotoPlacementFault(apart, TPhotoArea{100, 100 + 10 * 65535}), "");
}

} // namespace
