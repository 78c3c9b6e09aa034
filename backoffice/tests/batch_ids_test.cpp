// Ids renamed within a batch: which values of a later call's body and path take the answered id.
#include "http/batch_ids.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using nlohmann::json;
using plovani::http::BatchIds;

namespace {

// One sent body and its answer, fed to learn in row order.
struct Learned {
    json sent, answer;
};

// Each row starts from a fresh BatchIds. Renaming follows chains to the last id, so a to b then b
// to c renames both to c. The last row lists pairs that teach nothing: an unchanged id, an answer
// without an id, a numeric id, a body without an id, and a body that is an array.
TEST(BatchIds, LaterCallsNameTheAnsweredIds) {
    struct Row {
        const char* what;
        std::vector<Learned> learned;
        json body, renamed;
    };
    const std::vector<Row> rows = {
        {"nothing learned", {}, {{"tableId", "a"}}, {{"tableId", "a"}}},
        {"a whole string value at any depth",
         {{{{"id", "a"}}, {{"id", "A"}}}},
         {{"id", "a"}, {"tableId", "a"}, {"items", {{{"menuItemId", "a"}}, {{"x", {"a", "b"}}}}}},
         {{"id", "A"}, {"tableId", "A"}, {"items", {{{"menuItemId", "A"}}, {{"x", {"A", "b"}}}}}}},
        {"never a part of a string, a key, or a number",
         {{{{"id", "a"}}, {{"id", "A"}}}, {{{"id", "1"}}, {{"id", "one"}}}},
         {{"a", "ab"}, {"note", "a a"}, {"n", 1}},
         {{"a", "ab"}, {"note", "a a"}, {"n", 1}}},
        {"a chain leads to its last id",
         {{{{"id", "a"}}, {{"id", "b"}}}, {{{"id", "b"}}, {{"id", "c"}}}},
         {{"first", "a"}, {"second", "b"}},
         {{"first", "c"}, {"second", "c"}}},
        {"a chain back to the first id",
         {{{{"id", "a"}}, {{"id", "b"}}}, {{{"id", "b"}}, {{"id", "a"}}}},
         {{"first", "a"}, {"second", "b"}},
         {{"first", "a"}, {"second", "a"}}},
        {"an answer under the same id, without one, or not a text",
         {{{{"id", "a"}}, {{"id", "a"}}},
          {{{"id", "b"}}, {{"message", "Table deleted"}}},
          {{{"id", "c"}}, {{"id", 7}}},
          {{{"name", "d"}}, {{"id", "D"}}},
          {json::array({{{"id", "e"}}}), {{"id", "E"}}}},
         {"a", "b", "c", "d", "e"},
         {"a", "b", "c", "d", "e"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        BatchIds ids;
        for (const auto& l : row.learned)
            ids.learn(l.sent, l.answer);
        json body = row.body;
        ids.rename(body);
        EXPECT_EQ(body, row.renamed);
    }
}

// Only an exact whole match is renamed, following the chain from t 1 to T to U. A prefix such as
// t, the same text with a trailing space, and the final id U stay as they are.
TEST(BatchIds, PathSegmentsTakeTheAnsweredId) {
    BatchIds ids;
    ids.learn({{"id", "t 1"}}, {{"id", "T"}});
    ids.learn({{"id", "T"}}, {{"id", "U"}});
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"t 1", "U"}, {"T", "U"}, {"t", "t"}, {"t 1 ", "t 1 "}, {"U", "U"}};
    for (const auto& [id, renamed] : rows)
        EXPECT_EQ(ids.renamed(id), renamed) << id;
}

} // namespace
