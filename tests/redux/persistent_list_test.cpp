/*
 * Checks that the persistent list and the id index behave as values: an edit to one object must
 * not show in a copy taken before it. The list is driven by random edits next to a plain QList
 * that serves as the model, and the two are compared during and after the run. The index is
 * checked with small fixed entries.
 */
#include "redux/state/id_index.h"
#include "redux/state/persistent_list.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Random edits applied to a list and to a QList model, across chunk splits and removals of
// whole chunks; copies taken on the way must keep their content.
TEST(PersistentListTest, FollowsAPlainListThroughRandomEdits)
{
    // A fixed seed repeats the same edits on every run, so a failure can be reproduced.
    QRandomGenerator random(7);
    PersistentList<int> list;
    QList<int> model;
    QList<std::pair<PersistentList<int>, QList<int>>> snapshots;
    for (int step = 0; step < 4000; ++step) {
        const int op = int(random.bounded(5u));
        const int value = int(random.bounded(1000u));
        // Two of the five draws insert, so the list tends to grow. An empty model also forces an
        // insert, because the other operations need an element to work on.
        if (op <= 1 || model.isEmpty()) {
            // The range includes size() itself, so appending at the end is covered too.
            const qsizetype at = qsizetype(random.bounded(quint32(model.size() + 1)));
            list.insert(at, value);
            model.insert(at, value);
        } else if (op == 2) {
            const qsizetype at = qsizetype(random.bounded(quint32(model.size())));
            list.set(at, value);
            model[at] = value;
        } else if (op == 3) {
            const qsizetype at = qsizetype(random.bounded(quint32(model.size())));
            list.removeAt(at);
            model.removeAt(at);
        } else {
            // Removes scattered elements in one go: a value of 200 leaves remainder 6 and takes
            // out 6, 103, 200 and so on.
            list.removeIf([value](int v) { return v % 97 == value % 97; });
            model.removeIf([value](int v) { return v % 97 == value % 97; });
        }
        // Taken at steps 0, 500 and on to 3500, with later edits still to come after each copy.
        if (step % 500 == 0)
            snapshots.append({ list, model });
        ASSERT_EQ(list.size(), model.size());
    }
    EXPECT_EQ(list.toList(), model);
    for (qsizetype i = 0; i < model.size(); ++i)
        ASSERT_EQ(list.at(i), model.at(i));
    for (const auto &[copy, expected] : snapshots)
        EXPECT_EQ(copy.toList(), expected);
    // The edited list and one built afresh may be split into chunks differently; equality must
    // depend on the elements alone.
    EXPECT_EQ(list, PersistentList<int>::fromRange(model));
    if (!model.isEmpty()) {
        // Values repeat, so both searches must settle on the first match, which need not be the
        // last position.
        EXPECT_EQ(list.indexWhere([&](int v) { return v == model.last(); }),
                  model.indexOf(model.last()));
    }
}

TEST(PersistentListTest, EmptyListsAndEquality)
{
    PersistentList<int> empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_EQ(empty, PersistentList<int>::fromRange(QList<int>()));
    // The predicate accepts anything, so -1 can come only from there being no elements.
    EXPECT_EQ(empty.indexWhere([](int) { return true; }), -1);
    PersistentList<int> one { 1 };
    one.removeAt(0);
    // A list emptied by removal must equal one that never held anything.
    EXPECT_EQ(one, empty);
    EXPECT_NE(PersistentList<int>({ 1, 2 }), PersistentList<int>({ 2, 1 }));
}

TEST(IdIndexTest, CopiesKeepTheirEntries)
{
    IdIndex<int> index;
    index.set(QStringLiteral("a"), 1);
    const IdIndex<int> before = index;
    index.set(QStringLiteral("a"), 2);
    index.set(QStringLiteral("b"), 3);
    // Removing an absent id does nothing.
    index.remove(QStringLiteral("missing"));
    EXPECT_EQ(*before.find(QStringLiteral("a")), 1);
    // find() gives a pointer, null for an absent id, so a caller has to test it before
    // dereferencing.
    EXPECT_EQ(before.find(QStringLiteral("b")), nullptr);
    EXPECT_EQ(*index.find(QStringLiteral("a")), 2);
    index.remove(QStringLiteral("a"));
    EXPECT_FALSE(index.contains(QStringLiteral("a")));
    EXPECT_TRUE(before.contains(QStringLiteral("a")));
}

TEST(IdIndexTest, BuildKeepsTheFirstEntryOfAnId)
{
    const QList<std::pair<QString, int>> entries { { "a", 1 }, { "b", 2 }, { "a", 3 } };
    // The function supplies the key for each entry. "a" occurs twice, and the later 3 must not
    // overwrite the 1.
    const auto index = IdIndex<std::pair<QString, int>>::build(
        entries, [](const auto &entry) { return entry.first; });
    EXPECT_EQ(index.find(QStringLiteral("a"))->second, 1);
    EXPECT_EQ(index.find(QStringLiteral("b"))->second, 2);
}

} // namespace
} // namespace vx
