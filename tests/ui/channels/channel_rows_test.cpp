// The channel and post list models: row diffs keyed by id under QAbstractItemModelTester, never
// a reset, and always equal to a fresh build.
#include "ui/connectors/channel_rows.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vx {
namespace {

// The id and the title both come from the number, so rows built from the same number and likes are
// equal: row(2, 5) gives id "p2", header "Title 2" and 5 likes.
PostRow row(int id, int likes = 0)
{
    PostRow r;
    r.id = QStringLiteral("p") + QString::number(id);
    r.header = QStringLiteral("Title ") + QString::number(id);
    r.likes = likes;
    return r;
}

// Reads the ids through rowCount() and data(), the way a view does, so that the role lookup is
// tested too and not just the stored rows.
QStringList idsOf(const QAbstractItemModel &model)
{
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i)
        ids << model.index(i, 0).data(PostRowTraits::IdRole).toString();
    return ids;
}

QStringList idsOf(const QList<PostRow> &rows)
{
    QStringList ids;
    for (const PostRow &r : rows)
        ids << r.id;
    return ids;
}

// The model is declared first, as the tester and the spies take its address and must be destroyed
// before it. In Fatal mode, a broken model signal ends the run where it happens.
class PostRowsTest : public ::testing::Test
{
protected:
    PostRowsModel model;
    QAbstractItemModelTester tester { &model,
                                      QAbstractItemModelTester::FailureReportingMode::Fatal };
    QSignalSpy resets { &model, &QAbstractItemModel::modelReset };
    QSignalSpy changes { &model, &QAbstractItemModel::dataChanged };
};

TEST_F(PostRowsTest, AChangedCounterNamesOnlyItsRole)
{
    model.update({ row(1), row(2), row(3) });
    // Drops whatever the first fill emitted, so that the count below covers the second update
    // alone.
    changes.clear();
    model.update({ row(1), row(2, 5), row(3) });
    ASSERT_EQ(changes.count(), 1);
    // The arguments of dataChanged are the top left index, the bottom right index and the list of
    // roles. Row 1 is "p2", the one whose likes went from 0 to 5.
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changes[0][2].value<QList<int>>(), QList<int> { PostRowTraits::LikesRole });
    changes.clear();
    model.update({ row(1), row(2, 5), row(3) });
    EXPECT_EQ(changes.count(), 0) << "the same rows change nothing";
}

TEST_F(PostRowsTest, OlderPagesAppendAndANewPostComesFirstWithoutAReset)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.update({ row(3), row(2) });
    // The signals add up from an empty model: two rows, then two older ones at the end, then "p4"
    // in front.
    model.update({ row(3), row(2), row(1), row(0) });
    model.update({ row(4), row(3), row(2), row(1), row(0) });
    EXPECT_EQ(idsOf(model), (QStringList { "p4", "p3", "p2", "p1", "p0" }));
    // A run of new rows comes in one signal: five rows in three.
    int insertedRows = 0;
    // rowsInserted carries the parent, the first and the last row, both ends included, hence the +
    // 1: rows 2 to 3 are two rows.
    for (const QList<QVariant> &signal : inserted)
        insertedRows += signal[2].toInt() - signal[1].toInt() + 1;
    EXPECT_EQ(insertedRows, 5);
    EXPECT_EQ(inserted.count(), 3);
    // Leaves out "p3" from the middle, which must go without disturbing its neighbours.
    model.update({ row(4), row(2), row(1), row(0) });
    EXPECT_EQ(idsOf(model), (QStringList { "p4", "p2", "p1", "p0" }));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(PostRowsTest, RandomChangesAlwaysMatchAFreshBuild)
{
    // The fixed seed repeats the same sequence in each run, so a step named in a failure can be
    // reached again.
    QRandomGenerator random(47);
    QList<PostRow> rows;
    int nextId = 0;
    for (int step = 0; step < 1000; ++step) {
        QList<PostRow> next = rows;
        switch (random.bounded(5)) {
        case 0: // a new post
            // nextId only grows, so an id stays unique even after its post was deleted; the diff
            // relies on ids to tell rows apart.
            next.prepend(row(nextId++));
            break;
        case 1: // an older page
            // The upper bound is excluded, so a page has one to five posts. It is drawn once, when
            // the loop starts.
            for (int i = random.bounded(1, 6); i > 0; --i)
                next.append(row(nextId++));
            break;
        case 2: // a deletion
            if (!next.isEmpty())
                next.removeAt(random.bounded(int(next.size())));
            break;
        case 3: // counters
            if (!next.isEmpty()) {
                PostRow &r = next[random.bounded(int(next.size()))];
                // Two fields change in one row while its id stays, which must come out as a change
                // of that row.
                r.likes += 1;
                r.views += 2;
            }
            break;
        case 4: // a reorder
            // Both positions may be the same, which leaves the list as it was.
            if (next.size() > 1)
                next.move(random.bounded(int(next.size())), random.bounded(int(next.size())));
            break;
        }
        rows = next;
        model.update(std::vector<PostRow>(rows.begin(), rows.end()));
        // Compares whole rows first, counters included; the ids below are then read back through
        // data().
        ASSERT_EQ(QList<PostRow>(model.rows().begin(), model.rows().end()), rows)
            << "step " << step;
        ASSERT_EQ(idsOf(model), idsOf(rows));
    }
    EXPECT_EQ(resets.count(), 0);
}

TEST(ChannelRowsTest, ATileShowsItsCountsAndDraftMark)
{
    ChannelRowsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ChannelState big;
    big.id = QStringLiteral("big");
    big.alias = QStringLiteral("Big news");
    big.subscribersCount = 1234567;
    big.postsCount = 3;
    ChannelState unread = big;
    unread.id = QStringLiteral("unread");
    unread.unreadCount = 3;
    // A channel without a subscriber count must show "0", not an empty text.
    unread.subscribersCount.reset();
    ChannelState draft = big;
    draft.id = QStringLiteral("draft");
    draft.type = ChannelType::DRAFT;
    model.update({ ChannelRow::of(big, std::nullopt), ChannelRow::of(unread, std::nullopt),
                   ChannelRow::of(draft, QColor(0xff5b8edc)) });
    ASSERT_EQ(model.rowCount(), 3);
    auto at = [&](int r, int role) {
        return model.index(r, 0).data(role);
    };
    EXPECT_EQ(at(0, ChannelRowTraits::SubscribersRole).toString(), QStringLiteral("1'234'567"));
    EXPECT_EQ(at(0, ChannelRowTraits::PostsRole).toString(), QStringLiteral("3"));
    EXPECT_EQ(at(1, ChannelRowTraits::SubscribersRole).toString(), QStringLiteral("0"));
    EXPECT_EQ(at(1, ChannelRowTraits::UnreadRole).toInt(), 3);
    EXPECT_TRUE(at(2, ChannelRowTraits::IsDraftRole).toBool());
    EXPECT_EQ(at(2, ChannelRowTraits::AliasColorRole).value<QColor>(), QColor(0xff5b8edc));
    // The initials are the first letters of the words of "Big news", in capitals.
    EXPECT_EQ(at(0, ChannelRowTraits::InitialsRole).toString(), QStringLiteral("BN"));
}

} // namespace
} // namespace vx
