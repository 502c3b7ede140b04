#include <gtest/gtest.h>
#include <vector>

#include "QueuedSteps.h"

// Where a run of queued keys leads, worked out by hand key by key. The main window's
// tests show the runs drawn; these are the ends of small albums and the slide show.
TEST(QueuedSteps, FoldsTheKeysAsIfTakenOneByOne)
{
    using TState = TQueuedSteps::TState;
    struct TCase {
        const char* name;
        int32_t photos;
        TState from;
        std::vector<TVirtualKey> keys;
        TState to;
    };
    const TCase cases[] = {
        {"nothing queued", 3, {1, true}, {}, {1, true}},
        {"no photos: nowhere to go", 0, {0, false}, {VK_END, VK_NEXT, VK_PRIOR, VK_HOME}, {0, false}},
        {"one photo", 1, {0, true}, {VK_NEXT, VK_END}, {0, false}},
        {"a step that cannot move still ends the slide show", 3, {2, true}, {VK_NEXT}, {2, false}},
        {"clamped at both ends", 3, {1, false}, {VK_PRIOR, VK_PRIOR, VK_NEXT, VK_NEXT, VK_NEXT, VK_PRIOR}, {1, false}},
        {"F2 after the last step counts", 4, {0, false}, {VK_END, VK_F2}, {3, true}},
        {"F2 before a step is undone by it", 4, {0, false}, {VK_F2, VK_HOME}, {0, false}},
        {"F2 alone switches over each time", 4, {2, true}, {VK_F2, VK_F2, VK_F2}, {2, false}},
        {"other keys are not part of a run", 4, {2, false}, {VK_F3, VK_ADD, VK_ESCAPE, VK_NONE}, {2, false}},
    };
    for (const TCase& c : cases) {
        TQueuedSteps run;
        for (TVirtualKey key : c.keys)
            run.Add(key);
        const TState to = run.Fold(c.from, c.photos);
        EXPECT_EQ(to.Index, c.to.Index) << c.name;
        EXPECT_EQ(to.SlideShowOn, c.to.SlideShowOn) << c.name;
    }
}
