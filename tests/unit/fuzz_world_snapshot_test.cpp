// The fuzz world's deep snapshot: what a run changes in place in the world (a library
// function's body rebound to a new frame, blocks edited at any depth, frame values) is put
// back, so that no input breaks the library for the next one or leaves its data hanging
// from a world record.
#include <gtest/gtest.h>

#include "eval_test_support.h"
#include "tests/fuzz/world_snapshot.h"

namespace {

// Static, so that the collector sees the saved copies.
fuzz_world::WorldSnapshot snapshot;

class FuzzWorldSnapshotTest : public EvalTest {};

TEST_F(FuzzWorldSnapshotTest, ChangesARunMadeInPlaceAreUndone) {
    run("lib: func [spec] [spec] data: [1 [2 3]]");
    Callable* lib = context_find(root_context, "lib")->callable;
    Series* body = lib->body.series;
    Series* data = context_find(root_context, "data")->series;
    Series* nested = data->cells()[1].series;
    fuzz_world::world_snapshot_take(snapshot);
    EXPECT_GT(snapshot.saved_bytes, 0u);

    // A run: a function made over the library's own body, which binds that body to the new
    // frame, and edits of world blocks and of the library frame.
    Callable* made = make_function(lib->spec, lib->body);
    ASSERT_EQ(body->cells()[0].binding, made->frame);
    series_append_cell(data, make_integer(4));
    for (int i = 0; i < 100; ++i) series_append_cell(nested, make_integer(i));  // moves its cells
    lib->frame->values[0] = make_integer(9);

    fuzz_world::world_snapshot_restore(snapshot);
    EXPECT_EQ(body->cells()[0].binding, lib->frame);
    EXPECT_EQ(show(*context_find(root_context, "data")), "[1 [2 3]]");
    EXPECT_EQ(nested->length, 2);
    EXPECT_EQ(lib->frame->values[0].type, TypeCode::None);
    // The library works as before: its body reads its own argument.
    EXPECT_EQ(eval_text("lib 5"), "5");
}

}  // namespace
