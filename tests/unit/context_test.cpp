// Lookup rules (case, newest entry, parent chain), the two assignment rules, and binding.
#include <gtest/gtest.h>

#include "core/context.h"
#include "core/series.h"

namespace {

Value word(const char* name, Context* binding = nullptr, TypeCode kind = TypeCode::Word) {
    Value w = make_word(kind, name);
    w.binding = binding;
    return w;
}

// The contexts a test replaces, kept in globals so the collector sees them (a fixture
// object lives in memory the collector does not scan).
Context* saved_root = nullptr;
Context* saved_current = nullptr;

// Puts a fresh root and current context in place for one test and restores the old ones.
class ContextTest : public testing::Test {
protected:
    void SetUp() override {
        saved_root = root_context;
        saved_current = current_context;
        root_context = context_new();
        current_context = root_context;
    }
    void TearDown() override {
        root_context = saved_root;
        current_context = saved_current;
    }
};

}  // namespace

TEST_F(ContextTest, GrowthKeepsEntries) {
    Context* c = context_new();
    for (int i = 0; i < 16; ++i) context_append(c, "w" + std::to_string(i), make_integer(i));
    EXPECT_EQ(c->capacity, 16);
    context_append(c, "w16", make_integer(16));
    EXPECT_EQ(c->capacity, 32);
    for (int i = 0; i <= 16; ++i)
        EXPECT_EQ(context_find(c, "w" + std::to_string(i))->integer, i);
}

TEST_F(ContextTest, NewestEntryWinsIgnoringCase) {
    // Small contexts are scanned and large ones indexed: the rule must hold for both.
    for (int filler : {0, 40}) {
        Context* c = context_new();
        for (int i = 0; i < filler; ++i) context_append(c, "f" + std::to_string(i), make_none());
        context_append(c, "a", make_integer(1));
        context_append(c, "A", make_integer(2));
        EXPECT_EQ(context_find(c, "a")->integer, 2) << filler;
        EXPECT_EQ(context_find(c, "A")->integer, 2) << filler;
        EXPECT_EQ(c->count, filler + 2);
        EXPECT_STREQ(c->names[filler + 1]->text, "A");  // names keep their spelling
        EXPECT_EQ(context_find(c, "b"), nullptr);
    }
    EXPECT_EQ(context_find(nullptr, "a"), nullptr);
}

TEST_F(ContextTest, SetOverwritesNewestEntry) {
    Context* c = context_new();
    context_append(c, "x", make_integer(1));
    context_append(c, "x", make_integer(2));
    context_set(c, "X", make_integer(3));
    EXPECT_EQ(c->count, 2);
    EXPECT_EQ(c->values[0].integer, 1);
    EXPECT_EQ(c->values[1].integer, 3);
}

TEST_F(ContextTest, CachedSlotIsValidOnlyForNewestEntry) {
    Context* c = context_new();
    Symbol* x = intern_symbol("x");
    int32_t first = context_append(c, x, make_integer(1));
    EXPECT_TRUE(context_slot_matches(c, first, intern_symbol("X")));
    int32_t second = context_append(c, x, make_integer(2));
    EXPECT_FALSE(context_slot_matches(c, first, x));
    EXPECT_TRUE(context_slot_matches(c, second, x));
    EXPECT_FALSE(context_slot_matches(c, 99, x));
}

TEST_F(ContextTest, LookupFollowsParentChain) {
    Context* parent = context_new();
    Context* child = context_new_child(parent);
    context_append(parent, "p", make_integer(1));
    context_append(parent, "shared", make_integer(2));
    context_append(child, "shared", make_integer(3));
    EXPECT_EQ(lookup_chain(child, intern_symbol("p"))->integer, 1);
    EXPECT_EQ(lookup_chain(child, intern_symbol("SHARED"))->integer, 3);
    EXPECT_EQ(lookup_chain(parent, intern_symbol("shared"))->integer, 2);
    EXPECT_EQ(lookup_chain(child, intern_symbol("nothing")), nullptr);
}

TEST_F(ContextTest, ResolveWordStartsAtBindingOrCurrentContext) {
    Context* object = context_new_child(root_context);
    context_append(root_context, "g", make_integer(1));
    context_append(object, "f", make_integer(2));
    EXPECT_EQ(resolve_word(word("g", object))->integer, 1);  // binding fixes only the start
    EXPECT_EQ(resolve_word(word("f", object))->integer, 2);
    EXPECT_EQ(resolve_word(word("f")), nullptr);  // unbound: from the current (root) context
    current_context = object;
    EXPECT_EQ(resolve_word(word("f"))->integer, 2);
}

TEST_F(ContextTest, SetRuleWritesToFirstContextThatHasTheName) {
    Context* object = context_new_child(root_context);
    context_append(root_context, "g", make_integer(1));
    // Bound: the chain from the binding is searched, so the root's g changes.
    set_word_value(word("g", object), make_integer(5));
    EXPECT_EQ(context_find(root_context, "g")->integer, 5);
    EXPECT_EQ(context_find(object, "g"), nullptr);
    // Bound, name nowhere in the chain: the binding context gets it.
    set_word_value(word("fresh", object), make_integer(6));
    EXPECT_EQ(context_find(object, "fresh")->integer, 6);
    // Unbound, name nowhere: the root context gets it even when the current one is a child.
    current_context = object;
    set_word_value(word("other"), make_integer(7));
    EXPECT_EQ(context_find(root_context, "other")->integer, 7);
    EXPECT_EQ(context_find(object, "other"), nullptr);
}

TEST_F(ContextTest, SetWordRuleWritesToBindingItself) {
    Context* object = context_new_child(root_context);
    context_append(root_context, "g", make_integer(1));
    // Bound set-word: the binding context gets its own entry; the root keeps its value.
    assign_set_word(word("g", object, TypeCode::SetWord), make_integer(5));
    EXPECT_EQ(context_find(object, "g")->integer, 5);
    EXPECT_EQ(context_find(root_context, "g")->integer, 1);
    // Unbound set-word: first context in the current chain that has it.
    current_context = object;
    context_append(object, "local", make_integer(0));
    assign_set_word(word("local", nullptr, TypeCode::SetWord), make_integer(8));
    EXPECT_EQ(context_find(object, "local")->integer, 8);
    assign_set_word(word("newcomer", nullptr, TypeCode::SetWord), make_integer(9));
    EXPECT_EQ(context_find(root_context, "newcomer")->integer, 9);
}

namespace {

// [a b: [c :d 'e /f] (g) x/y]
Series* sample_block() {
    Series* inner = series_new(SeriesKind::Cells, 4);
    series_append_cell(inner, make_word(TypeCode::Word, "c"));
    series_append_cell(inner, make_word(TypeCode::GetWord, "d"));
    series_append_cell(inner, make_word(TypeCode::LitWord, "e"));
    series_append_cell(inner, make_word(TypeCode::Refinement, "f"));
    Series* paren = series_new(SeriesKind::Cells, 1);
    series_append_cell(paren, make_word(TypeCode::Word, "g"));
    Series* path = series_new(SeriesKind::Cells, 2);
    series_append_cell(path, make_word(TypeCode::Word, "x"));
    series_append_cell(path, make_word(TypeCode::Word, "y"));
    Series* block = series_new(SeriesKind::Cells, 4);
    series_append_cell(block, make_word(TypeCode::Word, "a"));
    series_append_cell(block, make_word(TypeCode::SetWord, "b"));
    series_append_cell(block, make_series_value(TypeCode::Block, inner, 3));
    series_append_cell(block, make_series_value(TypeCode::Paren, paren));
    series_append_cell(block, make_series_value(TypeCode::Path, path));
    return block;
}

Context* binding_of(Series* block, std::initializer_list<int> route) {
    Value* cell = nullptr;
    Series* s = block;
    for (int i : route) {
        cell = series_cell_at(s, i);
        if (cell->type != TypeCode::Word && !is_bindable_word_kind(cell->type) &&
            cell->type != TypeCode::Refinement)
            s = cell->series;
    }
    return cell->binding;
}

}  // namespace

TEST_F(ContextTest, BindAllReachesNestedSeriesFromTheirHead) {
    Series* block = sample_block();
    Context* c = context_new();
    bind_all(block, c);
    EXPECT_EQ(binding_of(block, {0}), c);
    EXPECT_EQ(binding_of(block, {1}), c);
    EXPECT_EQ(binding_of(block, {2, 0}), c);  // before the inner block's position
    EXPECT_EQ(binding_of(block, {2, 1}), c);
    EXPECT_EQ(binding_of(block, {2, 2}), nullptr);  // lit-words untouched
    EXPECT_EQ(binding_of(block, {2, 3}), nullptr);  // refinements untouched
    EXPECT_EQ(binding_of(block, {3, 0}), c);
    EXPECT_EQ(binding_of(block, {4, 1}), c);
}

TEST_F(ContextTest, BindKnownAndWithNames) {
    Series* block = sample_block();
    Context* c = context_new();
    context_append(c, "A", make_none());
    bind_known(block, c);
    EXPECT_EQ(binding_of(block, {0}), c);
    EXPECT_EQ(binding_of(block, {1}), nullptr);
    bind_with_names(block, c, collect_set_words(block));
    EXPECT_EQ(binding_of(block, {1}), c);
    EXPECT_EQ(binding_of(block, {2, 0}), nullptr);
}

TEST_F(ContextTest, BindingASelfContainingBlockEnds) {
    Series* block = series_new(SeriesKind::Cells, 2);
    series_append_cell(block, make_word(TypeCode::Word, "w"));
    series_append_cell(block, make_series_value(TypeCode::Block, block));
    Context* c = context_new();
    bind_all(block, c);
    EXPECT_EQ(series_cell_at(block, 0)->binding, c);
}

TEST_F(ContextTest, SetWordCollection) {
    Series* block = series_new(SeriesKind::Cells, 4);
    for (const char* name : {"x", "y", "x"})
        series_append_cell(block, make_word(TypeCode::SetWord, name));
    series_append_cell(block, make_word(TypeCode::Word, "z"));
    SymbolList names = collect_set_words(block);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[1]->text, "y");

    Context* c = context_new();
    context_append(c, "y", make_integer(1));
    add_set_words(block, c);
    EXPECT_EQ(c->count, 2);  // x added once, y kept
    EXPECT_EQ(context_find(c, "y")->integer, 1);
    EXPECT_EQ(context_find(c, "x")->type, TypeCode::None);

    Series* many = series_new(SeriesKind::Cells, 600);
    for (int i = 0; i < 600; ++i)
        series_append_cell(many, make_word(TypeCode::SetWord, "s" + std::to_string(i)));
    EXPECT_EQ(collect_set_words(many).size(), 512u);
}
