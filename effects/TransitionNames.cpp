/*
 * Looks up a transition's three names by id in one fixed table whose row position is the id
 * itself. Row 0 holds empty strings and answers every id outside 1..35, so a caller always gets a
 * valid reference and never a null pointer. TransitionName reads the catalogue column through the
 * same lookup, so the two functions cannot disagree. The strings are literals with static storage,
 * so the returned pointers stay valid for the whole program.
 */
#include "TransitionNames.h"

namespace {

// Readable names say the pattern first, then the way it moves; the descriptions what
// a viewer sees of the new photo. English here; the maker translates both.
const TTransitionNames Names[] = {
    {"", "", ""},
    {"SplitVerticalOut", "Split open, from the middle to the sides",
     "A band down the middle widens to both sides."},
    {"SplitVerticalIn", "Split close, from the sides to the middle",
     "Two bands come in from the left and right edges and meet in the middle."},
    {"RollFromLeft", "Roll, from the left", "The photo rolls out from the left edge behind a mirrored fold."},
    {"RollFromRight", "Roll, from the right", "The photo rolls out from the right edge behind a mirrored fold."},
    {"SplitHorizontalOut", "Split open, from the middle up and down",
     "A band across the middle grows upward and downward."},
    {"RollFromTop", "Roll, from the top", "The photo rolls down from the top edge behind a mirrored fold."},
    {"RollFromBottom", "Roll, from the bottom", "The photo rolls up from the bottom edge behind a mirrored fold."},
    {"BoxOut", "Box, growing from the centre", "A rectangle in the centre grows to the edges."},
    {"BoxIn", "Box, closing in from the edges", "A frame closes in from all four edges."},
    {"CornersIn", "Corners, growing inward", "Four rectangles grow from the four corners."},
    {"QuadrantsSlideIn", "Quarters, sliding in", "The photo's four quarters slide in, each from its own side."},
    {"CombHorizontal", "Comb, rows from left and right",
     "Thin rows come in, one from the right, the next from the left."},
    {"RaggedOpenHorizontal", "Ragged rows, opening from the middle",
     "Thin rows open sideways from a line down the middle, with ragged ends."},
    {"RaggedCloseHorizontal", "Ragged rows, closing from the sides",
     "Thin rows close in from the left and right edges, with ragged ends."},
    {"CombVertical", "Comb, columns from bottom and top",
     "Thin columns come in, one from the bottom, the next from the top."},
    {"RaggedOpenVertical", "Ragged columns, opening from the middle",
     "Thin columns open up and down from a line across the middle, with ragged ends."},
    {"RaggedCloseVertical", "Ragged columns, closing from top and bottom",
     "Thin columns close in from the top and bottom edges, with ragged ends."},
    {"WeaveRightBottom", "Weave, from the right and the bottom",
     "Every other row comes from the right and every other column from the bottom, then the ones between."},
    {"WeaveLeftBottom", "Weave, from the left and the bottom",
     "Every other row comes from the left and every other column from the bottom, then the ones between."},
    {"WeaveLeftTop", "Weave, from the left and the top",
     "Every other row comes from the left and every other column from the top, then the ones between."},
    {"WeaveLeftRightBottomTop", "Weave, left to right, bottom to top",
     "Every other row comes from the left and every other column from the bottom; then the rows between come "
     "from the right and the columns between from the top."},
    {"WeaveRightLeftBottomTop", "Weave, right to left, bottom to top",
     "Every other row comes from the right and every other column from the bottom; then the rows between come "
     "from the left and the columns between from the top."},
    {"StripsRightCombVertical", "Rows from the right, combed columns",
     "Every other row comes from the right, while columns come in from the bottom and the top in turn."},
    {"CombHorizontalStripsBottom", "Combed rows, columns from the bottom",
     "Rows come in from the right and the left in turn, while every other column comes from the bottom."},
    {"CombCross", "Comb, rows and columns together",
     "Rows from the left and right and columns from the bottom and top, all at once."},
    {"WeaveMeet", "Weave, where two weaves meet",
     "Only where a weave from the right and bottom and one from the left and top overlap."},
    {"RaggedOpenCross", "Ragged cross, opening from the middle",
     "Ragged rows and columns open from the middle lines, together."},
    {"RaggedCloseCross", "Ragged cross, closing from the edges",
     "Ragged rows and columns close in from all four edges, together."},
    {"FanSweep", "Fan, sweeping round", "Four triangles from the centre sweep clockwise along the edges."},
    {"TriangleGrid", "Triangles, in a grid", "A grid of small triangles grows, each from its cell's top left corner."},
    {"ScatterFromRight", "Scatter, from the right", "Rows come from the right, led by a fringe of scattered blocks."},
    {"ScatterFromLeft", "Scatter, from the left", "Rows come from the left, led by a fringe of scattered blocks."},
    {"ScatterFromBottom", "Scatter, from the bottom",
     "Columns come from the bottom, led by a fringe of scattered blocks."},
    {"ScatterFromTop", "Scatter, from the top", "Columns come from the top, led by a fringe of scattered blocks."},
    {"Dissolve", "Dissolve", "Blocks appear at random places, more and larger until the photo is whole."},
};
// The row position is the id, so this ties the table's length to the 35 transitions plus the empty
// row 0. Adding or dropping a row without changing the bound in TransitionNames fails to compile
// instead of indexing past the end. Inserting a row in the middle would still compile and shift
// the names of every later id.
static_assert(sizeof Names / sizeof Names[0] == 36);

} // namespace

// Ids 0 and 36..255 all land on row 0. For example, the engine's default id 51 yields three empty
// strings rather than a read past the table. The bound 35 must stay equal to the last row's index
// checked above.
const TTransitionNames& TransitionNames(uint8_t id) { return Names[id <= 35 ? id : 0]; }

// Only the Catalogue column. For id 0 or anything above 35 this is the empty string of row 0,
// never null.
const char* TransitionName(uint8_t id) { return TransitionNames(id).Catalogue; }
