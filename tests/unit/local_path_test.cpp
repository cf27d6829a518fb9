// local_path: absolute and relative names, the "./" forms, the script folder as base,
// values that are not text, positions inside the text, and names cut at the buffer's end.
#include <gtest/gtest.h>

#include <string>

#include "core/context.h"
#include "core/series.h"
#include "io/local_path.h"

namespace {

// Each case gets a fresh root context and the old one is put back afterwards. This way the system
// object that set_script_path appends never reaches other tests, and each case starts with no
// script path.
class LocalPathTest : public testing::Test {
protected:
    void SetUp() override {
        saved_root_ = root_context;
        root_context = context_new();
    }
    // Only the pointer is restored. The fresh context is left to whatever owns contexts made by
    // context_new.
    void TearDown() override { root_context = saved_root_; }

    // Gives the root context system/script/path = `path` (a file! unless `as_file` is false).
    void set_script_path(const char* path, bool as_file = true) {
        // Builds the chain system → script → path from new contexts. local_path reads the base
        // from there only when every link is an object and the path is a file! value.
        Context* script = context_new();
        context_append(script, "path",
                       make_text_value(as_file ? TypeCode::File : TypeCode::String, path));
        Context* system = context_new();
        context_append(system, "script", make_object(script));
        context_append(root_context, "system", make_object(system));
    }

    std::string path_of(const Value& value) {
        // The result is converted to std::string before `buffer` leaves scope, so the test never
        // holds a pointer into the dead array.
        char buffer[LOCAL_PATH_CAPACITY];
        return local_path(value, buffer);
    }

    static Context* saved_root_;
};
Context* LocalPathTest::saved_root_ = nullptr;

TEST_F(LocalPathTest, RulesOverTextAndBase) {
    struct Case {
        const char* text;
        const char* base;
        const char* expected;
    } cases[] = {
        {"", "./", "./"},
        {".", "./", "./"},
        {"./", "/w/", "/w/"},
        {"notes.txt", "./", "./notes.txt"},
        {"notes.txt", "/c/work/", "/c/work/notes.txt"},
        {"a/b/", "/base/", "/base/a/b/"},
        {"../up", "/base/", "/base/../up"},
        {"/c/dir/f.txt", "/base/", "/c/dir/f.txt"},  // no drive letters on this host
        {"/c", "/base/", "/c"},
        {"/", "/base/", "/"},
        {"c:/x", "/base/", "/base/c:/x"},            // an ordinary relative name here
        {"\\x", "/base/", "/base/\\x"},
        {"./x", "/base/", "/base/./x"},
    };
    // A new buffer for each case, so that no earlier result's bytes can show through a shorter
    // one.
    for (const Case& c : cases) {
        char buffer[LOCAL_PATH_CAPACITY];
        EXPECT_STREQ(local_path_from_text(c.text, c.base, buffer), c.expected)
            << c.text << " from " << c.base;
    }
}

TEST_F(LocalPathTest, LongNamesAreCutToTheBuffer) {
    std::string base(3000, 'b');
    std::string text(3000, 't');
    char buffer[LOCAL_PATH_CAPACITY];
    // 3000 base bytes and 3000 name bytes are more than the buffer holds. The result keeps the
    // first LOCAL_PATH_CAPACITY - 1 bytes of base followed by name, which leaves room for the
    // terminator.
    std::string got = local_path_from_text(text, base, buffer);
    ASSERT_EQ(got.size(), LOCAL_PATH_CAPACITY - 1);
    EXPECT_EQ(got, (base + text).substr(0, LOCAL_PATH_CAPACITY - 1));
}

TEST_F(LocalPathTest, BaseIsTheWorkingDirectoryWithoutAScriptPath) {
    // The fresh root has no system object, so the base falls back to "./".
    EXPECT_EQ(local_path_base(), "./");
    EXPECT_EQ(path_of(make_text_value(TypeCode::File, "f.txt")), "./f.txt");
}

TEST_F(LocalPathTest, BaseIsTheScriptFolder) {
    set_script_path("/c/work/");
    EXPECT_EQ(path_of(make_text_value(TypeCode::File, "notes.txt")), "/c/work/notes.txt");
    EXPECT_EQ(path_of(make_string("sub/x")), "/c/work/sub/x");
    // An empty name gives the script folder itself.
    EXPECT_EQ(path_of(make_text_value(TypeCode::File, "")), "/c/work/");
    EXPECT_EQ(path_of(make_text_value(TypeCode::File, "/abs")), "/abs");
}

TEST_F(LocalPathTest, ScriptPathMustBeAFile) {
    // The path is a string!, not a file!, so it is ignored and the base stays "./".
    set_script_path("/c/work/", false);
    EXPECT_EQ(path_of(make_text_value(TypeCode::File, "notes.txt")), "./notes.txt");
}

TEST_F(LocalPathTest, SystemWithoutScriptObjectIsIgnored) {
    Context* system = context_new();
    // `script` is an integer rather than an object, so the base stays "./".
    context_append(system, "script", make_integer(1));
    context_append(root_context, "system", make_object(system));
    EXPECT_EQ(path_of(make_text_value(TypeCode::File, "x")), "./x");
}

TEST_F(LocalPathTest, TextIsTakenFromTheIndexAndOnlyFromFilesAndStrings) {
    Value file = make_text_value(TypeCode::File, "dir/name.txt");
    // Position 4 skips "dir/", so only "name.txt" is joined to the base.
    file.position = 4;
    EXPECT_EQ(path_of(file), "./name.txt");
    file.position = 99;  // past the tail: empty text
    EXPECT_EQ(path_of(file), "./");
    // A url!, an integer and none all count as empty text, and each gives the bare base.
    EXPECT_EQ(path_of(make_text_value(TypeCode::Url, "http://x/")), "./");
    EXPECT_EQ(path_of(make_integer(5)), "./");
    EXPECT_EQ(path_of(make_none()), "./");
}

}  // namespace
