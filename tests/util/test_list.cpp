/*
 * Tests the linked list of byte copies. utilListCreate or utilListInit sets up a header,
 * utilListAppend copies each item into a new node, and utilListFirstNode and utilListNextNode walk
 * the nodes in append order. utilListSetArrayView builds an array of pointers to the node data,
 * and any append drops that array, so callers rebuild the view after appending. Null lists and bad
 * arguments make the calls fail or do nothing, and some also set errno to WSAEINVAL.
 */
#include "util/util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Reads each node's bytes by its length, so items need no terminator, and an empty list gives an
// empty vector.
std::vector<std::string> contents(UTIL_LIST* list)
{
    std::vector<std::string> items;
    for (UTIL_LIST_NODE* node = utilListFirstNode(list); node != nullptr; node = utilListNextNode(node))
        items.emplace_back(static_cast<const char*>(node->data), node->length);
    return items;
}

struct ListTest : testing::Test {
    // Each test gets a fresh list from utilListCreate, which the destructor passes to
    // utilListDestroy.
    UTIL_LIST* list = utilListCreate();
    ~ListTest() override { utilListDestroy(list); }
};

TEST_F(ListTest, AppendKeepsOrderAndOwnsItsCopies)
{
    char item[] = "one";
    ASSERT_TRUE(utilListAppend(list, item, 3));
    item[0] = 'X';  // the list holds its own copy
    ASSERT_TRUE(utilListAppend(list, "two", 3));
    ASSERT_TRUE(utilListAppend(list, "three", 5));
    EXPECT_EQ(contents(list), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(list->count, 3);
}

TEST_F(ListTest, ZeroLengthAppendAddsNothing)
{
    // A zero length counts as success but creates no node.
    EXPECT_TRUE(utilListAppend(list, "x", 0));
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(utilListFirstNode(list), nullptr);
}

TEST_F(ListTest, ArrayViewIsRebuiltAfterAnAppend)
{
    EXPECT_TRUE(utilListSetArrayView(list));
    EXPECT_EQ(list->array, nullptr);  // an empty list gets no view

    // The length 2 takes in the terminator, so the view's entries can be compared below as C
    // strings.
    utilListAppend(list, "a", 2);
    utilListAppend(list, "b", 2);
    ASSERT_TRUE(utilListSetArrayView(list));
    ASSERT_NE(list->array, nullptr);
    EXPECT_STREQ(static_cast<const char*>(list->array[1]), "b");

    utilListAppend(list, "c", 2);
    // The append dropped the old view, so a stale array cannot hide the new item until
    // utilListSetArrayView runs again.
    EXPECT_EQ(list->array, nullptr);
    ASSERT_TRUE(utilListSetArrayView(list));
    EXPECT_STREQ(static_cast<const char*>(list->array[0]), "a");
    EXPECT_STREQ(static_cast<const char*>(list->array[2]), "c");
}

TEST_F(ListTest, ArrayViewRefusesACountThatDisagreesWithTheLinks)
{
    utilListAppend(list, "a", 2);
    // There is one real node, so a count of 2 and a count of 5 must both be refused without
    // leaving a partly built array.
    for (int32_t wrong : {2, 5}) {
        list->count = wrong;
        errno = 0;
        EXPECT_FALSE(utilListSetArrayView(list)) << wrong;
        EXPECT_EQ(errno, WSAEINVAL);
        EXPECT_EQ(list->array, nullptr);
    }
    // Restores the count that matches the single node before the fixture destructor frees the
    // list.
    list->count = 1;
}

TEST(List, CallerOwnedHeaderAndMissingArguments)
{
    UTIL_LIST local;
    ASSERT_TRUE(utilListInit(&local));
    // heap is 0 for a header that lives on caller storage instead of coming from utilListCreate.
    EXPECT_EQ(local.heap, 0);
    utilListAppend(&local, "kept", 4);
    EXPECT_EQ(contents(&local), (std::vector<std::string>{"kept"}));
    utilListDestroy(&local);  // frees the nodes, not the header

    errno = 0;
    EXPECT_FALSE(utilListInit(nullptr));
    EXPECT_EQ(errno, WSAEINVAL);
    errno = 0;
    EXPECT_FALSE(utilListSetArrayView(nullptr));
    EXPECT_EQ(errno, WSAEINVAL);
    EXPECT_FALSE(utilListAppend(nullptr, "x", 1));
    EXPECT_EQ(utilListFirstNode(nullptr), nullptr);
    EXPECT_EQ(utilListNextNode(nullptr), nullptr);
    utilListDestroy(nullptr);
}

TEST_F(ListTest, AppendRefusesMissingDataAndNegativeLengths)
{
    // Null data and a negative length are both refused before any node is added.
    EXPECT_FALSE(utilListAppend(list, nullptr, 3));
    EXPECT_FALSE(utilListAppend(list, "x", -1));
    EXPECT_EQ(list->count, 0);
}

} // namespace
