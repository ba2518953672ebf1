/*
 * Checks the DAO of a table whose rows pair an id with a text, mostly a JSON document, and the
 * helpers that keep access codes and secrets in those rows. setData() and data() move the raw
 * text, so a test can plant broken or old content and see the exact bytes that a merge or removal
 * leaves. The JSON calls parse that text: a read throws on a bad document, while a merge reports 0
 * and keeps the row. The helpers upgrade what they find as they read it, so their tests look at
 * the row before and after a call.
 */
#include "db_fixture.h"

#include "db/access_codes.h"
#include "db/dao/service_dao.h"
#include "db/service_secrets.h"
#include "fake_secret_store.h"

namespace vx::test {
namespace {

class ServiceDaoTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        open();
        // Built only after open(), which is why the member is an optional: the fixture object
        // exists before there is a database.
        _dao.emplace();
    }
    // Gives the text unparsed. The marker for a missing row is not valid JSON, so it cannot be
    // mistaken for an empty document such as "{}".
    QString data(const QString &id)
    {
        const auto row = await(_dao->findById(id));
        return row ? row->data : QStringLiteral("<missing>");
    }
    // Replaces the row if the id exists. The text is not checked, which lets tests store invalid
    // JSON.
    void setData(const QString &id, const QString &text)
    {
        await(_dao->insert(ServiceDO(id, text)));
    }
    std::optional<ServiceDAO> _dao;
};

TEST_F(ServiceDaoTest, AFreshDatabaseHoldsOnlyTheSeedRows)
{
    for (const char *id : { "stickers", "migrations", "intros" }) {
        SCOPED_TRACE(id);
        // A seeded row reads as an empty object, an absent row as no value at all. Callers have to
        // tell the two apart before they dereference the result.
        EXPECT_EQ(await(_dao->retrieveEntityMapById(QString::fromLatin1(id))), Json::object());
    }
    for (const char *id : { "user", "settings", "layout", "config", "highlight" }) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(await(_dao->retrieveEntityMapById(QString::fromLatin1(id))));
    }
}

TEST_F(ServiceDaoTest, MergesKeepOrderAndNullsAndCreateMissingRows)
{
    // No layout row exists yet, so the merge inserts one and the result is just some positive
    // number. The merge into an existing row below gives 1, the count of changed rows.
    EXPECT_GT(await(_dao->updateFields(QStringLiteral("layout"), { { "windowMaximized", true } })),
              0);
    EXPECT_EQ(data(QStringLiteral("layout")), QStringLiteral("{\n \"windowMaximized\": true\n}"));

    setData(QStringLiteral("settings"), QStringLiteral("{\"a\":1,\"b\":2}"));
    // A null is stored as a value and does not remove its key. "a" keeps its first place although
    // it is given last, "b" is untouched, and the new "c" goes to the end.
    EXPECT_EQ(
        await(_dao->updateFields(QStringLiteral("settings"), { { "c", 3 }, { "a", nullptr } })), 1);
    EXPECT_EQ(await(_dao->retrieveEntityMapById(QStringLiteral("settings")))->dump(),
              R"({"a":null,"b":2,"c":3})");
}

TEST_F(ServiceDaoTest, OverlappingMergesIntoOneRowKeepEveryKey)
{
    // A QCoro task starts when it is called, so the merges are under way together before the first
    // is awaited. Reading and writing must be one step in the database: if two merges read the
    // same document, the later write would drop the other's key and fewer than 20 would remain.
    std::vector<QCoro::Task<qint64>> merges;
    for (int i = 0; i < 20; ++i) {
        Json fields = Json::object();
        fields["key" + std::to_string(i)] = i;
        merges.push_back(_dao->updateFields(QStringLiteral("highlight"), fields));
    }
    for (auto &merge : merges) {
        await(std::move(merge));
    }
    EXPECT_EQ(await(_dao->retrieveEntityMapById(QStringLiteral("highlight")))->size(), 20u);
}

TEST_F(ServiceDaoTest, RemovingFields)
{
    // Removing an absent key leaves the document as it was. A real removal writes the text back in
    // compact form, and a missing row is not created, unlike with updateFields.
    await(_dao->removeFields(QStringLiteral("stickers"), { QStringLiteral("absent") }));
    EXPECT_EQ(data(QStringLiteral("stickers")), QStringLiteral("{}"));
    setData(QStringLiteral("settings"), QStringLiteral("{\n \"a\": 1,\n \"b\": 2\n}"));
    await(_dao->removeFields(QStringLiteral("settings"), { QStringLiteral("a") }));
    EXPECT_EQ(data(QStringLiteral("settings")), QStringLiteral("{\"b\":2}"));
    await(_dao->removeFields(QStringLiteral("layout"), { QStringLiteral("a") }));
    EXPECT_EQ(data(QStringLiteral("layout")), QStringLiteral("<missing>"));
}

TEST_F(ServiceDaoTest, InvalidDocumentsFailReadsAndLeaveTheRowOnMerge)
{
    setData(QStringLiteral("config"), QStringLiteral("{not json"));
    EXPECT_THROW(await(_dao->retrieveEntityMapById(QStringLiteral("config"))),
                 JsonMappingException);
    // The merge cannot parse the old text, so it writes nothing. Overwriting would lose whatever
    // the broken document still holds.
    EXPECT_EQ(await(_dao->updateFields(QStringLiteral("config"), { { "a", 1 } })), 0);
    EXPECT_EQ(data(QStringLiteral("config")), QStringLiteral("{not json"));
    EXPECT_TRUE(dbLog().contains(QStringLiteral("table=service, method=updateFields")));
}

TEST_F(ServiceDaoTest, UnreadableDocumentsNameTheirRow)
{
    struct Case
    {
        const char *id;
        const char *data;
    } cases[] = { { "settings", "{bad" }, { "layout", "{" }, { "user", "" } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        setData(id, QString::fromLatin1(c.data));
        // A try block instead of EXPECT_THROW, because the message is examined too: it must begin
        // with the id of the row, for broken, cut off and empty text alike.
        try {
            await(_dao->retrieveEntityMapById(id));
            ADD_FAILURE() << "read";
        } catch (const JsonMappingException &e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("The service row \"%1\" is unreadable: ").arg(id)))
                << e.message().toStdString();
        }
    }
}

TEST_F(ServiceDaoTest, AccessCodesAreStoredAsHashesAndLegacyValuesAreUpgraded)
{
    await(access_codes::store(*_dao, access_codes::kAccessCode, QStringLiteral("1234")));
    // A new database has no settings row, so store() must have created it for this read to give a
    // value.
    const auto settings = *await(_dao->retrieveEntityMapById(QStringLiteral("settings")));
    const QString stored = QString::fromStdString(settings["accessCode"].get<std::string>());
    EXPECT_TRUE(access_codes::isHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("1234")));

    struct Case
    {
        const char *entered;
        bool matches;
    } cases[] = { { "1234", true }, { "1235", false }, { "", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entered);
        EXPECT_EQ(await(access_codes::checkStored(*_dao, access_codes::kAccessCode,
                                                  QString::fromLatin1(c.entered))),
                  c.matches);
    }

    // A plain value of an earlier version: a wrong code leaves it, the right one replaces it.
    await(_dao->updateFields(QStringLiteral("settings"), { { "parentControlCode", "0000" } }));
    EXPECT_FALSE(await(access_codes::checkStored(*_dao, access_codes::kParentControlCode,
                                                 QStringLiteral("1111"))));
    EXPECT_EQ(
        (*await(_dao->retrieveEntityMapById(QStringLiteral("settings"))))["parentControlCode"],
        "0000");
    // A match against the plain value also rewrites it as a hash. The same code is checked again
    // further down, that time against the hash.
    EXPECT_TRUE(await(access_codes::checkStored(*_dao, access_codes::kParentControlCode,
                                                QStringLiteral("0000"))));
    const auto upgraded = *await(_dao->retrieveEntityMapById(QStringLiteral("settings")));
    EXPECT_TRUE(access_codes::isHash(
        QString::fromStdString(upgraded["parentControlCode"].get<std::string>())));
    EXPECT_TRUE(await(access_codes::checkStored(*_dao, access_codes::kParentControlCode,
                                                QStringLiteral("0000"))));
    // A name under which nothing is stored matches no code: the answer is false, not an error.
    EXPECT_FALSE(await(
        access_codes::checkStored(*_dao, QStringLiteral("noSuchCode"), QStringLiteral("0000"))));
}

TEST_F(ServiceDaoTest, LegacySecretsMoveIntoTheCredentialStore)
{
    // The helpers and the test share this store, so the test can switch it off and look at its
    // entries.
    auto store = std::make_shared<FakeSecretStore>();
    setData(QStringLiteral("user"),
            QStringLiteral("{\"serverId\":\"me\",\"backupPassword\":\"pw\"}"));
    setData(QStringLiteral("sipPassword"), QStringLiteral("sip-secret"));

    // No store answering: the calls fail and the rows stay as they were.
    store->available = false;
    EXPECT_THROW(await(service_secrets::readBackupPassword(*_dao, store)), SecretStoreException);
    EXPECT_THROW(await(service_secrets::readSipPassword(*_dao, store)), SecretStoreException);
    EXPECT_EQ(data(QStringLiteral("sipPassword")), QStringLiteral("sip-secret"));
    EXPECT_TRUE(data(QStringLiteral("user")).contains(QStringLiteral("backupPassword")));

    store->available = true;
    EXPECT_EQ(await(service_secrets::readBackupPassword(*_dao, store)), QStringLiteral("pw"));
    EXPECT_EQ(await(service_secrets::readSipPassword(*_dao, store)), QStringLiteral("sip-secret"));
    EXPECT_EQ(store->entries.value(service_secrets::kBackupPasswordEntry), QStringLiteral("pw"));
    EXPECT_EQ(store->entries.value(service_secrets::kSipPasswordEntry),
              QStringLiteral("sip-secret"));
    // The two secrets are cleared differently. The backup password is one key of a document, so
    // the other keys stay; the other secret is the whole text of its row, so the row goes. Neither
    // may happen before the store has taken the value, or a failure would lose it.
    EXPECT_EQ(data(QStringLiteral("user")), QStringLiteral("{\"serverId\":\"me\"}"));
    EXPECT_EQ(data(QStringLiteral("sipPassword")), QStringLiteral("<missing>"));
    // Later reads come from the store alone.
    EXPECT_EQ(await(service_secrets::readSipPassword(*_dao, store)), QStringLiteral("sip-secret"));
}

} // namespace
} // namespace vx::test
