// Registering the native table: every root native is the record `make_native` gives for its
// row (argument layout, refinements, locals, classification, the spec block cell by cell
// with its loaded mark), although rows with one spec text scan and parse it once; and no two
// natives share any series of their specs, so editing one `spec-of` block leaves the others.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/series.h"
#include "eval/callable.h"
#include "load/mold.h"
#include "natives/native_table.h"
#include "natives/registration.h"
#include "value_tree_difference.h"

namespace {

template <typename T>
bool same_array(const T* a, const T* b, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void expect_same_layout(const Callable* got, const Callable* want, const char* name) {
    EXPECT_EQ(got->refs, want->refs) << name;
    EXPECT_EQ(got->name, want->name) << name;
    EXPECT_TRUE(got->is_native && !got->is_infix && !got->is_routine) << name;
    EXPECT_EQ(got->native_index, want->native_index) << name;
    EXPECT_EQ(got->handler, want->handler) << name;
    EXPECT_EQ(got->body.type, want->body.type) << name;
    EXPECT_EQ(got->frame, nullptr) << name;
    ASSERT_EQ(got->arg_count, want->arg_count) << name;
    EXPECT_TRUE(same_array(got->arg_names, want->arg_names, got->arg_count)) << name;
    EXPECT_TRUE(same_array(got->arg_kinds, want->arg_kinds, got->arg_count)) << name;
    ASSERT_EQ(got->refinement_count, want->refinement_count) << name;
    EXPECT_TRUE(same_array(got->refinement_names, want->refinement_names,
                           got->refinement_count)) << name;
    EXPECT_TRUE(same_array(got->refinement_arg_counts, want->refinement_arg_counts,
                           got->refinement_count)) << name;
    ASSERT_EQ(got->refinement_arg_total, want->refinement_arg_total) << name;
    EXPECT_TRUE(same_array(got->refinement_arg_names, want->refinement_arg_names,
                           got->refinement_arg_total)) << name;
    EXPECT_TRUE(same_array(got->refinement_arg_kinds, want->refinement_arg_kinds,
                           got->refinement_arg_total)) << name;
    ASSERT_EQ(got->local_count, want->local_count) << name;
    EXPECT_TRUE(same_array(got->local_names, want->local_names, got->local_count)) << name;
    EXPECT_EQ(got->slot_count, want->slot_count) << name;
    EXPECT_EQ(got->call_kind, want->call_kind) << name;
    EXPECT_EQ(got->integer_operator, want->integer_operator) << name;
    EXPECT_EQ(value_tree_difference(got->spec, want->spec, "spec"), "") << name;
    Value got_text = mold_to_string(got->spec, MoldMode::Mold);
    Value want_text = mold_to_string(want->spec, MoldMode::Mold);
    EXPECT_EQ(std::string_view(got_text.series->text(), got_text.series->length),
              std::string_view(want_text.series->text(), want_text.series->length))
        << name;
}

// Every series reachable from a spec value.
void collect_series(const Value& value, std::vector<const Series*>& out) {
    if (!is_series_kind(value.type)) return;
    out.push_back(value.series);
    if (value.series->kind != SeriesKind::Cells) return;
    for (int32_t i = 0; i < value.series->length; ++i) collect_series(value.series->cells()[i], out);
}

class NativeRegistrationTest : public testing::Test {
protected:
    void SetUp() override {
        saved_root_ = root_context;
        saved_current_ = current_context;
        root_context = context_new();
        current_context = root_context;
        register_natives();
    }
    void TearDown() override {
        root_context = saved_root_;
        current_context = saved_current_;
    }
    static Context* saved_root_;
    static Context* saved_current_;
};

Context* NativeRegistrationTest::saved_root_ = nullptr;
Context* NativeRegistrationTest::saved_current_ = nullptr;

TEST_F(NativeRegistrationTest, EveryNativeAsItsSpecTextMakesIt) {
    // Rows sharing a spec text are what the registration takes a shortcut for; without
    // them this test would not reach it.
    std::set<std::string_view> texts;
    for (int i = 0; i < NATIVE_TABLE_SIZE; ++i) texts.insert(NATIVE_TABLE[i].spec);
    ASSERT_LT(texts.size(), static_cast<size_t>(NATIVE_TABLE_SIZE) / 2);

    for (int i = 0; i < NATIVE_TABLE_SIZE; ++i) {
        const NativeEntry& row = NATIVE_TABLE[i];
        Value* found = context_find(root_context, row.name);
        ASSERT_NE(found, nullptr) << row.name;
        ASSERT_EQ(found->type, TypeCode::Native) << row.name;
        expect_same_layout(found->callable, make_native(row.name, row.spec), row.name);
    }
}

TEST_F(NativeRegistrationTest, NoTwoNativesShareASpecSeries) {
    std::set<const Series*> seen;
    for (int i = 0; i < NATIVE_TABLE_SIZE; ++i) {
        const NativeEntry& row = NATIVE_TABLE[i];
        if (native_index(row.name) != i) continue;  // a second row under one name
        std::vector<const Series*> reached;
        collect_series(context_find(root_context, row.name)->callable->spec, reached);
        for (const Series* series : reached)
            EXPECT_TRUE(seen.insert(series).second) << row.name << " shares a spec series";
    }
}

}  // namespace
