// File natives where the language tests cannot reach: sizes past 32 bits on a sparse file,
// /part reading only the bytes asked for, and a file too large for one series raising an
// error without leaving the file open.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/series.h"
#include "eval/error.h"
#include "io/file_natives.h"

namespace {

constexpr int64_t SPARSE_SIZE = 5LL << 30;  // 5 GiB, past any 32-bit size field

// Open descriptors of this process.
int open_descriptor_count() {
    int n = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder)) ++n;
        closedir(folder);
    }
    return n;
}

class SparseFileTest : public testing::Test {
protected:
    void SetUp() override {
        path_ = "/tmp/daxel-file-natives-" + std::to_string(getpid()) + ".bin";
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_GE(std::fputs("abc", file), 0);
        std::fclose(file);
        ASSERT_EQ(truncate(path_.c_str(), SPARSE_SIZE), 0);
    }
    void TearDown() override { std::remove(path_.c_str()); }

    Value file_value() const { return make_text_value(TypeCode::File, path_); }

    std::string path_;
};

TEST_F(SparseFileTest, SizeIsNotTruncated) {
    Value args[1] = {file_value()};
    Value result = make_none();
    native_size_q(result, args, 1);
    ASSERT_EQ(result.type, TypeCode::Integer);
    EXPECT_EQ(result.integer, SPARSE_SIZE);
}

TEST_F(SparseFileTest, PartReadsOnlyTheBytesAskedFor) {
    // source /binary /string /direct /no-wait /lines /part size
    Value args[8] = {file_value(), make_logic(true), make_none(), make_none(),
                     make_none(),  make_none(),      make_logic(true), make_integer(2)};
    Value result = make_none();
    native_read(result, args, 8);
    ASSERT_EQ(result.type, TypeCode::Binary);
    ASSERT_EQ(result.series->length, 2);
    EXPECT_EQ(std::string(result.series->text(), 2), "ab");
}

TEST_F(SparseFileTest, WholeReadTooLargeRaisesAndClosesTheFile) {
    Value args[1] = {file_value()};
    Value result = make_none();
    int before = open_descriptor_count();
    {
        ErrorHandlerScope handler;
        EXPECT_THROW(native_read(result, args, 1), RaisedError);
    }
    EXPECT_STREQ(error_state.id, "series-too-large");
    EXPECT_EQ(open_descriptor_count(), before);
}

}  // namespace
