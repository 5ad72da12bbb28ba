/*
 * Tests the variable store and the save stack. Names are trimmed and upper-cased, an empty value
 * deletes, and ForEach lists in creation order, so a recreated variable goes to the end. Each
 * variable costs 1 + name + 1 + value bytes of a 32768-byte budget. Pin gives ids whose numbers
 * are cached. VariableStack::Push saves the current values of a list of names as one frame, and
 * Pop hands a frame back through a callback, last saved first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/variables.h"

namespace player {
namespace {

// Builds the names "V0", "V1", ... for the bulk tests.
std::string Name(int i) {
  std::string name = "V";
  name += std::to_string(i);
  return name;
}

// Captures ForEach order as "NAME=value" lines; names come back as stored, in upper case.
std::vector<std::string> Listing(const VariableStore& store) {
  std::vector<std::string> lines;
  store.ForEach([&](std::string_view name, std::string_view value) {
    std::string line(name);
    line += '=';
    line.append(value);
    lines.push_back(line);
  });
  return lines;
}

TEST(VariableStore, NamesFoldCaseAndEmptyMeansAbsent) {
  VariableStore store;
  EXPECT_TRUE(store.Set(" first ", "1"));
  store.Set("Second", "2");
  store.Set("FIRST", "one");
  EXPECT_EQ(store.Get("first"), "one");
  store.Set("second", "");
  EXPECT_EQ(store.Get("SECOND"), "");
  store.Set("third", "3");
  store.Set("second", "again");
  // SECOND was deleted by its empty value and then created again, so it now follows THIRD.
  EXPECT_EQ(Listing(store), (std::vector<std::string>{"FIRST=one", "THIRD=3", "SECOND=again"}));
  // FIRST=one costs 1 + 5 + 1 + 3 = 10 bytes, and the other two follow the same rule.
  EXPECT_EQ(store.UsedBytes(), (1 + 5 + 1 + 3) + (1 + 5 + 1 + 1) + (1 + 6 + 1 + 5));
}

TEST(VariableStore, KeepsTheByteBudget) {
  VariableStore store;
  // 1 + 1 + 1 + (32768 - 3) = 32768, exactly the budget, so no new variable fits after it.
  std::string big(32768 - 3, 'x');  // 1 + "A" + 1 + value fills the store exactly
  EXPECT_TRUE(store.Set("A", big));
  EXPECT_FALSE(store.Set("B", "1"));
  EXPECT_EQ(store.Get("B"), "");
  // An existing variable is always written, past the budget if need be; new ones still wait
  // until there is room again.
  EXPECT_TRUE(store.Set("A", big + "y"));
  EXPECT_EQ(store.Get("A").size(), big.size() + 1);
  // The extra "y" puts the store at 32768 + 1 bytes, past the budget.
  EXPECT_EQ(store.UsedBytes(), 32769u);
  EXPECT_FALSE(store.Set("B", "1"));
  EXPECT_TRUE(store.Set("A", "small"));
  EXPECT_TRUE(store.Set("B", "1"));
  EXPECT_EQ(store.UsedBytes(), (1 + 1 + 1 + 5) + (1 + 1 + 1 + 1));
}

TEST(VariableStore, CachesNumbersAndInternsNames) {
  VariableStore store;
  const VarId id = store.Pin(" count ");
  EXPECT_EQ(store.Pin("COUNT"), id);
  int32_t value = 0;
  // Pin gives an id without creating a variable, so the value is the empty text and NumberOf
  // fails.
  EXPECT_FALSE(store.NumberOf(id, value));  // no variable: the empty text is no number
  store.SetNumber(id, -42);
  EXPECT_EQ(store.Get("Count"), "-42");
  ASSERT_TRUE(store.NumberOf(id, value));
  EXPECT_EQ(value, -42);
  // One leading space still parses as 7, but a trailing space in "7 " does not.
  store.Set("COUNT", " 7");
  ASSERT_TRUE(store.NumberOf(id, value));
  EXPECT_EQ(value, 7);
  store.Set(id, "7 ");
  EXPECT_FALSE(store.NumberOf(id, value));
  // A pinned name keeps its id through deletion; the variable comes back at the end.
  store.Set("OTHER", "1");
  store.Set(id, "");
  store.Set(id, "2");
  EXPECT_EQ(Listing(store), (std::vector<std::string>{"OTHER=1", "COUNT=2"}));
  EXPECT_EQ(store.Pin("count"), id);
}

TEST(VariableStore, ManyDeletionsKeepOrderAndIndex) {
  VariableStore store;
  for (int i = 0; i < 500; ++i) store.Set(Name(i), std::to_string(i));
  // Every even variable is deleted, which leaves 250 of the 500.
  for (int i = 0; i < 500; i += 2) store.Set(Name(i), "");
  EXPECT_EQ(store.Count(), 250u);
  EXPECT_EQ(store.Get("v499"), "499");
  EXPECT_EQ(store.Get("v498"), "");
  EXPECT_EQ(Listing(store).front(), "V1=1");
  // High bytes in names and values are kept as they are while the letters between them fold to
  // upper case.
  EXPECT_TRUE(store.Set("\xFEodd\xFF", "\xFF\xFE"));
  EXPECT_EQ(store.Get("\xFEODD\xFF"), "\xFF\xFE");
}

TEST(VariableStack, RestoresFramesInReverseOrder) {
  VariableStore store;
  VariableStack stack;
  store.Set("A", "1");
  // The frame saves A as 1 and B, which does not exist, as empty.
  ASSERT_TRUE(stack.Push({"a", "b"}, store));
  store.Set("A", "2");
  ASSERT_TRUE(stack.Push({"A"}, store));
  std::vector<std::string> restored;
  auto restore = [&](const std::string& name, const std::string& value) {
    std::string line = name;
    line += '=';
    line += value;
    restored.push_back(line);
    store.Set(name, value);
  };
  stack.Pop(restore);
  stack.Pop(restore);
  // The stack is empty by now, so this Pop calls the callback no times.
  stack.Pop(restore);  // empty: nothing
  // The later frame comes back first (A=2), then the first frame in reverse order of its names, B
  // before A.
  EXPECT_EQ(restored, (std::vector<std::string>{"A=2", "B=", "A=1"}));
  EXPECT_EQ(stack.UsedBytes(), 0u);
}

TEST(VariableStack, EmptyNamesAreRecordsNotFrameMarkers) {
  VariableStore store;
  VariableStack stack;
  store.Set("X", "kept");
  ASSERT_TRUE(stack.Push({"X"}, store));
  // Two empty names make two records in one frame, so one Pop calls back twice and only that frame
  // goes.
  ASSERT_TRUE(stack.Push({"", ""}, store));
  int calls = 0;
  stack.Pop([&](const std::string&, const std::string&) { ++calls; });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(stack.Depth(), 1u);
}

TEST(VariableStack, RefusesAFrameBeyondItsBudget) {
  VariableStore store;
  VariableStack stack;
  store.Set("BIG", std::string(5000, 'v'));
  EXPECT_TRUE(stack.Push({"BIG"}, store));
  // A second 5000-byte copy would exceed the stack's budget, so Push refuses it and adds no frame.
  EXPECT_FALSE(stack.Push({"BIG"}, store));
  EXPECT_EQ(stack.Depth(), 1u);
}

}  // namespace
}  // namespace player
