// Support for the evaluator's unit tests: a small reader for test source (words, set-,
// get- and lit-words, refinements, integers, decimals, pairs, strings, files, blocks, parens
// and paths), a fixture with a fresh root context, and a handful of test natives registered
// under their usual names, so that the evaluator can be exercised without the full library.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/context.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/evaluator.h"

// A block! of the values written in `text`.
Value read_test_source(const char* text);
// A short readable text of a value (integers, words, blocks, ...), for comparisons.
std::string show(const Value& value);

// Fresh root context with the test natives; evaluation helpers.
class EvalTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Evaluates source text as a block in the root context.
    Value run(const char* text);
    // show() of run(text).
    std::string eval_text(const char* text) { return show(run(text)); }
    // Defines a root word.
    void define(const char* name, const Value& value);

    // Static, so that the collector sees them (the fixture object lives in malloc memory).
    static Context* saved_root_;
    static Context* saved_current_;
};

// Everything the test `print` native wrote since the fixture started, one line per call.
extern std::string printed_output;
