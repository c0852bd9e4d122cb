/*
 * Runs the settings object over fake preference stores and checks both what its getters return and
 * what is left stored. A fixture test seeds values, calls launch() to load them, changes settings
 * through the setters, and may call launch() again over the same stores to stand for a restart.
 * Seeding therefore comes before the launch meant to read it. Stored JSON is often compared byte
 * for byte, so a change in letter case or element order fails here even when the getters still
 * agree. Write counts and recorded calls catch a launch or setter that does more than it should.
 */
#include "app/settings/AppSettings.h"
#include "app/settings/MatterContextResolver.h"

#include "platform/core/PreferenceFileStore.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMetaProperty>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Gives a literal the byte array type that JSON settings are stored as; seeded as a QString it
// would be a stored value of another kind.
QByteArray jsonData(const char *text)
{
    return QByteArray(text);
}

// A set, so comparisons ignore the order in which the types are listed.
QSet<QUuid> ids(const QList<NoteType> &types)
{
    QSet<QUuid> out;
    for (const NoteType &t : types)
        out.insert(t.id());
    return out;
}

// Yields the exact stored bytes of an id: a JSON string in quotes, upper case, without braces. Qt
// prints ids in lower case, hence toUpper(); hex digits and hyphens are ASCII, so toLatin1() loses
// nothing.
QByteArray uuidJSON(const QUuid &id)
{
    return "\"" + id.toString(QUuid::WithoutBraces).toUpper().toLatin1() + "\"";
}

// Stands in for both the taskbar and the search index and records the calls made to it, so a test
// can tell "not called" from "called with the same value".
class FakeEffects : public TaskbarPresenceControlling, public SearchIndexMaintaining
{
public:
    void setShowsInTaskbar(bool show) override { taskbar.append(show); }
    void removeAllItems() override { ++removals; }
    // The optionals are kept as passed, because an absent author and an empty one are different
    // results to the tests.
    void reindexRecentNotes(const std::optional<QString> &author, const std::optional<QString> &firm) override
    {
        reindexes.append({author, firm});
    }
    // One entry per call, in call order.
    QList<bool> taskbar;
    int removals = 0;
    QList<std::pair<std::optional<QString>, std::optional<QString>>> reindexes;
};

// One launch of the application over the two stores.
class AppSettingsTest : public ::testing::Test
{
protected:
    // Builds a fresh settings object over the fixture's two stores; passing false hands it a null
    // group. The object keeps working on those stores, and a test's local pointer to it is gone
    // before the fixture members are destroyed.
    std::unique_ptr<AppSettings> launch(bool withGroup = true)
    {
        return std::make_unique<AppSettings>(defaults, withGroup ? &group : nullptr);
    }
    FakePreferenceStore defaults;
    // Receives the mirrored copies of the new-file settings and of the granted folder path.
    FakePreferenceStore group;
};

// Pins the fallback of each setting listed when nothing is stored. Changing a fallback changes
// what users who never touched that setting get.
TEST_F(AppSettingsTest, AnEmptyStoreGivesTheFallbacksAndWritesOnlyTheNewFileFlag)
{
    auto s = launch();
    EXPECT_EQ(s->firmName(), QString());
    EXPECT_EQ(s->logoMaxHeight(), 30.0);
    EXPECT_FALSE(s->logoImageData().has_value());
    EXPECT_EQ(s->defaultNoteType(), NoteType::fileNote());
    EXPECT_TRUE(s->customNoteTypes().isEmpty());
    EXPECT_EQ(s->correspondenceFolderName(), QStringLiteral("Correspondence"));
    EXPECT_TRUE(s->enableMatterParsing());
    EXPECT_EQ(s->keyboardShortcutKey(), QStringLiteral("n"));
    EXPECT_EQ(s->keyboardShortcutModifiers(), 11);
    EXPECT_TRUE(s->globalShortcutEnabled());
    EXPECT_FALSE(s->hasCompletedOnboarding());
    EXPECT_FALSE(s->showDockIcon());
    EXPECT_EQ(s->industryProfile(), IndustryProfile::legal());
    EXPECT_EQ(s->folderDetectionMethod(), FolderDetectionMethod::numericPrefix);
    EXPECT_EQ(s->subfolderMode(), SubfolderMode::searchSubfolders);
    EXPECT_EQ(s->subfolderNames(), QStringList{QStringLiteral("Correspondence")});
    // By default the additional built-in types are hidden and the legal ones shown, yet that does
    // not count as the user's own selection.
    EXPECT_EQ(s->hiddenNoteTypeIDs(), ids(NoteType::additionalBuiltIns()));
    EXPECT_FALSE(s->noteTypesCustomised());
    EXPECT_EQ(s->outputFormat(), OutputFormat::pdf);
    EXPECT_FALSE(s->enableNewFileMenu());
    EXPECT_EQ(s->enabledFileTypes().size(), 3);
    EXPECT_EQ(s->pageMargins(), LayoutConstants::PageMargins::standard);
    EXPECT_EQ(s->dateFormatStyle(), LayoutConstants::DateFormatStyle::long_);
    EXPECT_EQ(s->timeFormat(), LayoutConstants::TimeFormat::system);
    EXPECT_FALSE(s->attendeesLabelOverride().has_value());
    EXPECT_EQ(s->billingUnitMinutes(), 6);
    EXPECT_TRUE(s->noteTemplates().isEmpty());
    EXPECT_TRUE(s->spotlightIndexingEnabled());
    EXPECT_TRUE(s->aiEnabled());
    EXPECT_EQ(s->aiComputePolicy(), AIComputePolicy::preferOnDevice);
    EXPECT_FALSE(s->autoFillDescription());
    EXPECT_TRUE(s->tidyAfterDictation());
    EXPECT_EQ(s->aiServerURL(), QStringLiteral("http://127.0.0.1:8080/v1"));
    EXPECT_TRUE(s->aiModel().isEmpty());
    EXPECT_TRUE(s->aiRemoteServerURL().isEmpty());

    // The whole map is compared, so one fallback written by accident would fail the test. A stored
    // fallback would no longer follow a later change of the default.
    EXPECT_EQ(defaults.storedValues(), (PreferenceMap{{QStringLiteral("enableNewFileMenu"), false}}));
    // The group gets the file types as well, although the application's own store does not hold
    // them yet.
    EXPECT_EQ(group.storedValues(),
              (PreferenceMap{{QStringLiteral("enableNewFileMenu"), false},
                             {QStringLiteral("enabledFileTypes"), QByteArray(R"(["txt","md","rtf"])")}}));

    // The next launch writes nothing new to the application's store.
    defaults.resetWriteCount();
    // The returned object is dropped at once, so the count covers its construction and its
    // destruction.
    launch();
    EXPECT_EQ(defaults.writeCount(), 0);
}

// Each seeded value has the wrong type, an unknown name or unusable JSON, apart from the new-file
// flag and one of the two templates. Loading must neither fail nor repair the store.
TEST_F(AppSettingsTest, DamagedOrForeignValuesLoadAsFallbacksAndStayStored)
{
    // Names are matched with their letter case, so "Long" and "PDF" are unknown. A list with one
    // bad element is rejected whole: ["txt","docx"] gives the three fallback types, not just the
    // text type. Templates differ, as the bad key is dropped and the good entry stays.
    const PreferenceMap stored{
        {QStringLiteral("timeFormat"), QStringLiteral("bogus")},
        {QStringLiteral("dateFormatStyle"), QStringLiteral("Long")},
        {QStringLiteral("outputFormat"), QStringLiteral("PDF")},
        {QStringLiteral("enabledFileTypes"), jsonData(R"(["txt","docx"])")},
        {QStringLiteral("billingUnitMinutes"), QStringLiteral("15")},
        {QStringLiteral("globalShortcutEnabled"), QStringLiteral("no")},
        {QStringLiteral("firmName"), qint64(7)},
        {QStringLiteral("logoMaxHeight"), QStringLiteral("tall")},
        {QStringLiteral("correspondenceFolderName"), true},
        {QStringLiteral("subfolderNames"), jsonData(R"(["Notes",3])")},
        {QStringLiteral("pageMargins"), jsonData(R"({"huge":{}})")},
        {QStringLiteral("industryProfileID"), jsonData("not json")},
        {QStringLiteral("noteTemplates"),
         jsonData(R"({"not-a-uuid":"x","00000000-0000-0000-0000-000000000002":"Called {client}"})")},
        {QStringLiteral("enableNewFileMenu"), true},
        {QStringLiteral("hiddenNoteTypeIDs"), qint64(1)},
    };
    // Stored through setValue() so that each value keeps the type written in the table, even where
    // the setting expects another.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        defaults.setValue(it.key(), it.value());
    auto s = launch();
    EXPECT_EQ(s->timeFormat(), LayoutConstants::TimeFormat::system);
    EXPECT_EQ(s->dateFormatStyle(), LayoutConstants::DateFormatStyle::long_);
    EXPECT_EQ(s->outputFormat(), OutputFormat::pdf);
    EXPECT_EQ(s->enabledFileTypes().size(), 3);
    EXPECT_EQ(s->billingUnitMinutes(), 6);
    EXPECT_TRUE(s->globalShortcutEnabled());
    EXPECT_EQ(s->firmName(), QString());
    EXPECT_EQ(s->logoMaxHeight(), 30.0);
    EXPECT_EQ(s->correspondenceFolderName(), QStringLiteral("Correspondence"));
    EXPECT_EQ(s->subfolderNames(), QStringList{QStringLiteral("Correspondence")});
    EXPECT_EQ(s->pageMargins(), LayoutConstants::PageMargins::standard);
    EXPECT_EQ(s->industryProfile(), IndustryProfile::legal());
    EXPECT_EQ(s->noteTemplates(),
              (QMap<QUuid, QString>{{NoteType::telephoneAttendance().id(), QStringLiteral("Called {client}")}}));
    // A stored set that is not data does not count as a customised selection.
    EXPECT_FALSE(s->noteTypesCustomised());
    // Seeding enableNewFileMenu is what makes an exact comparison possible, since a launch without
    // that flag writes it.
    EXPECT_EQ(defaults.storedValues(), stored);
}

// A unit other than those offered, as a hand-edited file may hold, is the user's to keep: the
// billing rules round by it, cap the note at a week, and round nothing by 0 or less.
TEST_F(AppSettingsTest, AnyStoredWholeNumberIsTheBillingUnit)
{
    // Pairs a stored value with the unit it loads as. The type matters as well as the number: the
    // double 30.0 is whole and loads as 30, while 10.5, the text "30" and the boolean true all
    // give the fallback 6. The bounds of int load unchanged, but 1 << 40 is 1099511627776, beyond
    // 2147483647, and falls back.
    const struct
    {
        PreferenceValue stored;
        int loaded;
    } cases[] = {
        {qint64(0), 0},
        {qint64(6), 6},
        {qint64(15), 15},
        {qint64(30), 30},
        {30.0, 30},
        {qint64(7), 7},
        {qint64(10), 10},
        {qint64(-15), -15},
        {qint64(10081), 10081},
        {qint64(2147483647), 2147483647},
        {qint64(-2147483647) - 1, -2147483647 - 1},
        // Not a whole number an int holds, or not a number: the fallback.
        {qint64(1) << 40, 6},
        {10.5, 6},
        {QStringLiteral("30"), 6},
        {true, 6},
    };
    // Each round overwrites the same key and launches anew, so no case depends on the one before.
    for (const auto &c : cases) {
        defaults.setValue(QStringLiteral("billingUnitMinutes"), c.stored);
        // Subtracting the array from the element's address gives the index of the failing row.
        EXPECT_EQ(launch()->billingUnitMinutes(), c.loaded) << "stored index " << (&c - cases);
    }
}

// A settings file cut short by a crash: the application starts on the fallbacks and leaves the
// file as it is until the user changes something.
TEST(AppSettingsFile, AnUnreadableFileIsLeftAloneUntilASettingChanges)
{
    // Declared outside the inner scope because both stores have to find the same file.
    testsupport::TempDir dir;
    // The text stops in the middle of a key, so the document as a whole does not parse. The firm
    // name before the break is complete but is not salvaged, which the empty name below confirms.
    const QByteArray damaged = R"({"firmName":{"string":"Acme"},"hasCompletedOnboarding":{"bo)";
    const QString path = dir.writeFile(QStringLiteral("app.json"), damaged);
    // Reads the file afresh at each call. A failed open returns an empty array, which differs from
    // the damaged bytes and so fails the comparison.
    auto contents = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    FakePreferenceStore group;
    {
        // This store and its settings live only in the inner block, so the second pair further
        // down has to load from disk.
        PreferenceFileStore store(dir.path(), QStringLiteral("app"));
        AppSettings settings(store, &group);
        EXPECT_EQ(settings.firmName(), QString());
        EXPECT_FALSE(settings.enableNewFileMenu());
        // Launching over an empty store writes the new-file flag; here not even that may reach the
        // file. The check has to come before the setter below, which is the first change allowed
        // to replace the contents.
        EXPECT_EQ(contents(), damaged);

        settings.setFirmName(QStringLiteral("Acme Legal"));
    }
    PreferenceFileStore store(dir.path(), QStringLiteral("app"));
    AppSettings settings(store, &group);
    EXPECT_EQ(settings.firmName(), QStringLiteral("Acme Legal"));
    // The rewritten file parses again, so the damage is gone with the first change and does not
    // return at the next launch.
    EXPECT_FALSE(store.isDamaged());
}

// Lists of custom types and snippets are read element by element, unlike the file type list, so a
// bad element is skipped and the others load.
TEST_F(AppSettingsTest, ADamagedCustomTypeOrSnippetCostsOnlyItself)
{
    const QUuid custom = QUuid::createUuid();
    const QUuid snippet = QUuid::createUuid();
    const QString customText = custom.toString(QUuid::WithoutBraces);
    const QString snippetText = snippet.toString(QUuid::WithoutBraces);
    // Only the first of the three elements is usable: the second has an id that is no UUID, and
    // the third is not an object.
    defaults.setData(QStringLiteral("customNoteTypes"),
                     QJsonDocument(QJsonArray{
                                       QJsonObject{{"id", customText}, {"name", "Mediation"}, {"isBuiltIn", false}},
                                       QJsonObject{{"id", "x"}, {"name", "Broken"}},
                                       7,
                                   })
                         .toJson());
    // The unknown "extra" field does no harm, but a snippet without text is dropped. Both elements
    // share one id, so the dropped one must not displace the good one either.
    defaults.setData(
        QStringLiteral("snippets"),
        QJsonDocument(QJsonArray{
                          QJsonObject{{"id", snippetText}, {"name", "Sign-off"}, {"text", "Regards"}, {"extra", 1}},
                          QJsonObject{{"id", snippetText}, {"name", "No text"}},
                      })
            .toJson());
    auto s = launch();
    ASSERT_EQ(s->customNoteTypes().size(), 1);
    EXPECT_EQ(s->customNoteTypes().first().name(), QStringLiteral("Mediation"));
    EXPECT_EQ(s->snippets(), (QList<Snippet>{{snippet, QStringLiteral("Sign-off"), QStringLiteral("Regards")}}));

    // Adding a type keeps the one that loaded.
    EXPECT_TRUE(s->addCustomNoteType(QStringLiteral("Negotiation")));
    // Two types means Mediation survived the rewrite of the list and Negotiation was added to it.
    auto again = launch();
    EXPECT_EQ(again->customNoteTypes().size(), 2);
}

// Templates are also read entry by entry: a value that is not text and a key that is no id are
// skipped.
TEST_F(AppSettingsTest, ADamagedTemplateCostsOnlyItself)
{
    // Upper case, the same form uuidJSON() produces for stored ids.
    const QString telephone = NoteType::telephoneAttendance().id().toString(QUuid::WithoutBraces).toUpper();
    const QString fileNote = NoteType::fileNote().id().toString(QUuid::WithoutBraces).toUpper();
    defaults.setData(QStringLiteral("noteTemplates"),
                     QJsonDocument(QJsonObject{{telephone, "Called {client}"}, {fileNote, 42}, {"x", "y"}}).toJson());
    auto s = launch();
    EXPECT_EQ(s->noteTemplates(),
              (NoteTemplateMap{{NoteType::telephoneAttendance().id(), QStringLiteral("Called {client}")}}));

    // Editing another template keeps the one that loaded.
    s->setTemplate(QStringLiteral("Met {client}"), NoteType::fileNote().id());
    EXPECT_EQ(launch()->noteTemplate(NoteType::telephoneAttendance().id()), QStringLiteral("Called {client}"));
}

// The steps build on each other over one store, so their order matters: the second launch still
// sees the stale id stored for the first.
TEST_F(AppSettingsTest, DefaultNoteTypeMigrations)
{
    // An id of a custom type that no longer exists, no legacy name: File Note.
    defaults.setData(QStringLiteral("defaultNoteTypeID"), uuidJSON(QUuid::createUuid()));
    EXPECT_EQ(launch()->defaultNoteType(), NoteType::fileNote());

    // With the name older versions stored: that type, whose id is now stored; the name stays.
    defaults.setString(QStringLiteral("defaultNoteType"), QStringLiteral("Telephone Attendance"));
    EXPECT_EQ(launch()->defaultNoteType(), NoteType::telephoneAttendance());
    // The migration is stored, so later launches find the type by id without needing the name.
    EXPECT_EQ(defaults.data(QStringLiteral("defaultNoteTypeID")), uuidJSON(NoteType::telephoneAttendance().id()));
    EXPECT_EQ(defaults.string(QStringLiteral("defaultNoteType")), QStringLiteral("Telephone Attendance"));

    // A custom default found by id.
    const QUuid custom = QUuid::createUuid();
    // The custom type is stored in the same go as the id that names it, since the default can only
    // be resolved among types that exist.
    defaults.setData(QStringLiteral("customNoteTypes"), QByteArray(R"([{"id":")")
                                                            + custom.toString(QUuid::WithoutBraces).toLatin1()
                                                            + R"(","name":"Mediation","isBuiltIn":false}])");
    // The old name is still stored from the step above and says Telephone Attendance, so getting
    // Mediation shows that an id that resolves wins over the name.
    defaults.setData(QStringLiteral("defaultNoteTypeID"), uuidJSON(custom));
    EXPECT_EQ(launch()->defaultNoteType().name(), QStringLiteral("Mediation"));
}

// A hidden set stored without the hiddenNoteTypesIncludeAdditional marker predates the additional
// types. They are added to it as hidden, so that they do not suddenly appear in a list the user
// has trimmed.
TEST_F(AppSettingsTest, AnOldHiddenSelectionGainsTheNewTypesOnce)
{
    defaults.setData(QStringLiteral("hiddenNoteTypeIDs"),
                     QByteArray("[") + uuidJSON(NoteType::telephoneAttendance().id()) + "]");
    auto s = launch();
    QSet<QUuid> expected = ids(NoteType::additionalBuiltIns());
    expected.insert(NoteType::telephoneAttendance().id());
    // A stored set that is readable counts as the user's own selection, even before the types are
    // added.
    EXPECT_TRUE(s->noteTypesCustomised());
    EXPECT_EQ(s->hiddenNoteTypeIDs(), expected);
    EXPECT_TRUE(defaults.boolean(QStringLiteral("hiddenNoteTypesIncludeAdditional")));

    // Adding the same ids again would leave the set unchanged, so the zero write count is what
    // shows that the migration is not stored a second time.
    defaults.resetWriteCount();
    EXPECT_EQ(launch()->hiddenNoteTypeIDs(), expected);
    EXPECT_EQ(defaults.writeCount(), 0);
}

// With no new-file flag stored, its first value is taken from the finished guide and written to
// both stores. The empty-store test covers the other outcome, false.
TEST_F(AppSettingsTest, NewFileMenuFollowsAFinishedWelcomeGuide)
{
    defaults.setBool(QStringLiteral("hasCompletedOnboarding"), true);
    EXPECT_TRUE(launch()->enableNewFileMenu());
    EXPECT_TRUE(defaults.boolean(QStringLiteral("enableNewFileMenu")));
    EXPECT_TRUE(group.boolean(QStringLiteral("enableNewFileMenu")));
}

TEST_F(AppSettingsTest, ChangesAreStoredBeforeObserversHearAndOnlyRealChangesAreAnnounced)
{
    auto s = launch();
    int heard = 0;
    // The checks run inside the slot, at the moment of the signal: an observer that reads the
    // getter or the store must already find the new value. Signals arrive by direct call, so the
    // counter is right as soon as the setter returns.
    QObject::connect(s.get(), &AppSettings::firmNameChanged, [&] {
        ++heard;
        EXPECT_EQ(s->firmName(), QStringLiteral("Acme Legal"));
        EXPECT_EQ(defaults.string(QStringLiteral("firmName")), QStringLiteral("Acme Legal"));
    });
    s->setFirmName(QStringLiteral("Acme Legal"));
    // Setting the same name again must stay silent, which keeps the count at one.
    s->setFirmName(QStringLiteral("Acme Legal"));
    EXPECT_EQ(heard, 1);

    // Writing the value a setting already has stores it, so a later change of fallback cannot move it.
    s->setBillingUnitMinutes(6);
    EXPECT_EQ(defaults.value(QStringLiteral("billingUnitMinutes")), std::optional<PreferenceValue>(qint64(6)));
}

// Widgets bind to the settings by property name, and one observer can follow every change.
TEST_F(AppSettingsTest, EverySettingIsABindablePropertyAndAnnouncesItsKey)
{
    // Walks the properties and the Key enum in parallel. A new setting has to be added to both, at
    // the same position and with the same name, or this test fails.
    auto s = launch();
    const QMetaObject &meta = AppSettings::staticMetaObject;
    const QMetaEnum keys = QMetaEnum::fromType<AppSettings::Key>();
    // propertyCount() includes those inherited from QObject, and subtracting the offset leaves the
    // class's own. It is an assertion that ends the test because the loop relies on equal counts.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), keys.keyCount());
    for (int i = 0; i < keys.keyCount(); ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        EXPECT_STREQ(property.name(), keys.key(i));
        EXPECT_TRUE(property.isWritable() && property.hasNotifySignal()) << keys.key(i);
    }
    // The stored key need not be the enum name; here the store holds an id under a name of its
    // own.
    EXPECT_EQ(AppSettings::storedKey(AppSettings::Key::defaultNoteType), QStringLiteral("defaultNoteTypeID"));

    QList<AppSettings::Key> heard;
    int ownSignal = 0;
    QObject::connect(s.get(), &AppSettings::changed, [&](AppSettings::Key key) { heard.append(key); });
    QObject::connect(s.get(), &AppSettings::billingUnitMinutesChanged, [&] { ++ownSignal; });
    // Both calls return true, as the property exists and takes the value, but only the first
    // changes anything and is announced.
    EXPECT_TRUE(s->setProperty("billingUnitMinutes", 15));
    EXPECT_TRUE(s->setProperty("billingUnitMinutes", 15));
    EXPECT_EQ(s->property("billingUnitMinutes").toInt(), 15);
    EXPECT_EQ(defaults.integer(QStringLiteral("billingUnitMinutes")), 15);
    s->setTimeFormat(LayoutConstants::TimeFormat::twentyFourHour);
    // The general signal reports one key per real change, in the order the changes were made, next
    // to the setting's own signal.
    EXPECT_EQ(heard, (QList<AppSettings::Key>{AppSettings::Key::billingUnitMinutes, AppSettings::Key::timeFormat}));
    EXPECT_EQ(ownSignal, 1);
}

// Pins the exact form in which each change is stored. Values already on users' disks have this
// form, so altering it needs a migration.
TEST_F(AppSettingsTest, StoredFormsOfChanges)
{
    auto s = launch();
    // Given as rich text, then text, but stored as ["txt","rtf"]: the stored order is fixed and
    // does not follow the argument. Toggling Markdown on below puts "md" between the two for the
    // same reason.
    s->setEnabledFileTypes({NewFileType::richTextFile, NewFileType::textFile});
    EXPECT_EQ(defaults.data(QStringLiteral("enabledFileTypes")), QByteArray(R"(["txt","rtf"])"));
    EXPECT_EQ(group.data(QStringLiteral("enabledFileTypes")), QByteArray(R"(["txt","rtf"])"));
    s->toggleFileType(NewFileType::markdownFile);
    EXPECT_EQ(group.data(QStringLiteral("enabledFileTypes")), QByteArray(R"(["txt","md","rtf"])"));

    // An empty override is a value and is stored; only nullopt removes the key and brings the
    // profile's label back.
    s->setAttendeesLabelOverride(QString());
    EXPECT_EQ(defaults.string(QStringLiteral("attendeesLabelOverride")), QString());
    s->setAttendeesLabelOverride(std::nullopt);
    EXPECT_FALSE(defaults.contains(QStringLiteral("attendeesLabelOverride")));

    s->setGrantedMattersFolderPath(QStringLiteral("/home/jo/Clients"));
    EXPECT_EQ(group.string(QStringLiteral("grantedMattersFolderPath")), QStringLiteral("/home/jo/Clients"));
    // For the folder path, by contrast, an empty string means no folder and removes the key.
    s->setGrantedMattersFolderPath(QString());
    EXPECT_FALSE(group.contains(QStringLiteral("grantedMattersFolderPath")));

    // Stored as an object whose single key names the margin, whereas the output format is stored
    // as plain text.
    s->setPageMargins(LayoutConstants::PageMargins::wide);
    EXPECT_EQ(defaults.data(QStringLiteral("pageMargins")), QByteArray(R"({"wide":{}})"));
    s->setOutputFormat(OutputFormat::both);
    EXPECT_EQ(defaults.string(QStringLiteral("outputFormat")), QStringLiteral("both"));
    s->setDefaultNoteType(NoteType::phoneCall());
    EXPECT_EQ(defaults.data(QStringLiteral("defaultNoteTypeID")), uuidJSON(NoteType::phoneCall().id()));
    // The integer 45 must be stored as the double 45.0, since the comparison covers the type held
    // as well as the number.
    s->setLogoMaxHeight(45);
    EXPECT_EQ(defaults.value(QStringLiteral("logoMaxHeight")), std::optional<PreferenceValue>(45.0));

    // Everything set above comes back at the next launch.
    auto next = launch();
    // Read from a new object, so these values come from the store and not from memory.
    EXPECT_EQ(next->pageMargins(), LayoutConstants::PageMargins::wide);
    EXPECT_EQ(next->outputFormat(), OutputFormat::both);
    EXPECT_EQ(next->defaultNoteType(), NoteType::phoneCall());
    EXPECT_EQ(next->enabledFileTypes().size(), 3);
    EXPECT_EQ(next->attendeesLabelOverride(), std::nullopt);
    EXPECT_EQ(next->logoMaxHeight(), 45.0);
}

// Both setters below copy to the group when there is one, so they have to cope with a null group
// and still change the setting itself.
TEST_F(AppSettingsTest, WithoutTheAppGroupNothingIsMirrored)
{
    auto s = launch(false);
    s->setGrantedMattersFolderPath(QStringLiteral("/home/jo/Clients"));
    s->setEnableNewFileMenu(true);
    EXPECT_TRUE(group.storedValues().isEmpty());
    EXPECT_TRUE(s->enableNewFileMenu());
}

TEST_F(AppSettingsTest, TaskbarAndSearchIndexEffects)
{
    auto s = launch();
    FakeEffects effects;
    s->setTaskbarPresenceController(&effects);
    s->setSearchIndexMaintainer(&effects);

    // Already false, yet the controller is told again. The search index behaves differently:
    // setting its current value starts no work.
    s->setShowDockIcon(false);
    EXPECT_EQ(effects.taskbar, QList<bool>{false});

    s->setSpotlightIndexingEnabled(true); // already on: stored, nothing else
    EXPECT_TRUE(defaults.contains(QStringLiteral("spotlightIndexingEnabled")));
    EXPECT_EQ(effects.removals, 0);
    EXPECT_TRUE(effects.reindexes.isEmpty());

    // Turning indexing off empties the index and requests no new entries.
    s->setSpotlightIndexingEnabled(false);
    EXPECT_EQ(effects.removals, 1);
    // Set before indexing is turned back on, because the firm name is handed over with the reindex
    // request.
    s->setFirmName(QStringLiteral("Acme Legal"));
    s->setSpotlightIndexingEnabled(true);
    ASSERT_EQ(effects.reindexes.size(), 1);
    EXPECT_EQ(effects.reindexes.first().first, std::nullopt); // no author: absent, not empty
    EXPECT_EQ(effects.reindexes.first().second, QStringLiteral("Acme Legal"));
}

// The full order always lists the built-in types, hidden or not; the visible list leaves out the
// hidden ones and keeps that order.
TEST_F(AppSettingsTest, NoteTypeOrderAndVisibility)
{
    auto s = launch();
    EXPECT_EQ(s->orderedBuiltInNoteTypes(), NoteType::legalDefaults() + NoteType::additionalBuiltIns());
    EXPECT_EQ(s->visibleBuiltInNoteTypes(), NoteType::legalDefaults());

    s->applyIndustryProfile(IndustryProfile::medical());
    const QList<NoteType> ordered = s->orderedBuiltInNoteTypes();
    // The profile's own types come first and the remaining ones follow, so Telephone Attendance
    // now stands after File Note.
    EXPECT_EQ(ordered.mid(0, 6),
              (QList<NoteType>{NoteType::consultationNote(), NoteType::clinicalNote(), NoteType::phoneCall(),
                               NoteType::meetingNote(), NoteType::fileNote(), NoteType::telephoneAttendance()}));
    // Six legal defaults and nine additional types make fifteen, so the new order neither loses
    // nor repeats a type.
    EXPECT_EQ(ordered.size(), 15);
    EXPECT_EQ(s->visibleBuiltInNoteTypes(), IndustryProfile::medical().defaultNoteTypes());
    EXPECT_EQ(s->defaultNoteType(), NoteType::fileNote()); // still visible
}

// Covers both sides of the rule: a profile replaces an untouched selection, but leaves the hidden
// set and the default alone once the user has changed the visibility.
TEST_F(AppSettingsTest, ApplyingAProfileMovesAHiddenDefaultUnlessCustomised)
{
    auto s = launch();
    s->setDefaultNoteType(NoteType::telephoneAttendance());
    s->applyIndustryProfile(IndustryProfile::simple());
    EXPECT_TRUE(s->hiddenNoteTypeIDs().contains(NoteType::telephoneAttendance().id()));
    EXPECT_EQ(s->defaultNoteType(), NoteType::fileNote());
    // Stored along with the set, so that the next launch does not treat it as an old selection and
    // add types to it.
    EXPECT_TRUE(defaults.boolean(QStringLiteral("hiddenNoteTypesIncludeAdditional")));

    // This call turns the selection into the user's own. The hidden set is copied afterwards, to
    // be compared once the medical profile has been applied.
    s->unhideNoteType(NoteType::adviceNote().id());
    const QSet<QUuid> hidden = s->hiddenNoteTypeIDs();
    s->setDefaultNoteType(NoteType::adviceNote());
    s->applyIndustryProfile(IndustryProfile::medical());
    EXPECT_EQ(s->hiddenNoteTypeIDs(), hidden);
    EXPECT_EQ(s->defaultNoteType(), NoteType::adviceNote());
}

// The type that replaces a deleted default must be one the panel lists.
TEST_F(AppSettingsTest, DeletingTheDefaultCustomTypeFallsBackToASelectableType)
{
    // The name describes the case in the failure message through SCOPED_TRACE.
    struct Case
    {
        const char *name;
        bool hideFileNote;
        NoteType expected;
    };
    const Case cases[] = {
        {"File Note visible", false, NoteType::fileNote()},
        {"File Note hidden: the first type in panel order", true, NoteType::telephoneAttendance()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store, so a type hidden in one cannot affect the next. The
        // fixture's stores are not used.
        FakePreferenceStore store;
        AppSettings s(store, nullptr);
        // Ends the test on failure, since constLast() needs a list that is not empty.
        ASSERT_TRUE(s.addCustomNoteType(QStringLiteral("Mediation")));
        // A copy, so the id can still be used after the type has been deleted from the settings.
        const NoteType mediation = s.customNoteTypes().constLast();
        // Hiding has to come before the default is set: File Note is the default at this point,
        // and hiding it moves the default by itself.
        if (c.hideFileNote) {
            ASSERT_TRUE(s.hideNoteType(NoteType::fileNote().id()));
        }
        s.setDefaultNoteType(mediation);
        s.deleteCustomNoteType(mediation.id());
        EXPECT_EQ(s.defaultNoteType(), c.expected);
    }
}

// Custom names must be unique without regard to letter case, among custom and built-in types
// alike.
TEST_F(AppSettingsTest, CustomTypesAndHiding)
{
    auto s = launch();
    EXPECT_FALSE(s->addCustomNoteType(QStringLiteral("file note")));
    EXPECT_FALSE(s->addCustomNoteType(QStringLiteral("Clinical Note"))); // hidden built-ins count too
    EXPECT_TRUE(s->addCustomNoteType(QStringLiteral("Mediation")));
    EXPECT_FALSE(s->addCustomNoteType(QStringLiteral("MEDIATION")));
    const NoteType mediation = s->customNoteTypes().last();
    EXPECT_FALSE(mediation.isBuiltIn());

    s->setDefaultNoteType(mediation);
    // A template belongs to a type id, so deleting the type must take the template with it.
    s->setTemplate(QStringLiteral("Parties: "), mediation.id());
    s->deleteCustomNoteType(mediation.id());
    EXPECT_TRUE(s->customNoteTypes().isEmpty());
    EXPECT_EQ(s->defaultNoteType(), NoteType::fileNote());
    EXPECT_FALSE(s->noteTemplates().contains(mediation.id()));

    // Hiding the default moves it to the first type left; the last selectable type stays.
    s->setDefaultNoteType(NoteType::fileNote());
    EXPECT_TRUE(s->hideNoteType(NoteType::fileNote().id()));
    EXPECT_TRUE(s->noteTypesCustomised());
    EXPECT_EQ(s->defaultNoteType(), NoteType::telephoneAttendance());
    // Hides the second to fifth legal defaults. The first of them, Telephone Attendance, is the
    // default just now, so the default moves on at each step until only Settlement Note is left.
    for (const NoteType &t : NoteType::legalDefaults().mid(1, 4))
        EXPECT_TRUE(s->hideNoteType(t.id()));
    // The refused call must leave the set untouched, not hide the type and then report failure.
    const QSet<QUuid> before = s->hiddenNoteTypeIDs();
    EXPECT_FALSE(s->hideNoteType(NoteType::settlementNote().id()));
    EXPECT_EQ(s->hiddenNoteTypeIDs(), before);
    EXPECT_EQ(s->defaultNoteType(), NoteType::settlementNote());
}

// The destination is a position in the list as it stands before the move, so 4 means the end of a
// list of four.
TEST_F(AppSettingsTest, ReorderingCustomTypes)
{
    auto s = launch();
    for (const char *name : {"A", "B", "C", "D"})
        s->addCustomNoteType(QString::fromLatin1(name));
    auto names = [&] {
        QString out;
        for (const NoteType &t : s->customNoteTypes())
            out += t.name();
        return out;
    };
    s->moveCustomNoteTypes({0}, 3); // A just before D
    EXPECT_EQ(names(), QStringLiteral("BCAD"));
    // In BCAD the rows 1 and 3 are C and D. They go to the front in their existing order, followed
    // by B and A: CDBA.
    s->moveCustomNoteTypes({1, 3}, 0);
    EXPECT_EQ(names(), QStringLiteral("CDBA"));
    s->moveCustomNoteTypes({0}, 4);
    EXPECT_EQ(names(), QStringLiteral("DBAC"));
    EXPECT_EQ(launch()->customNoteTypes().size(), 4);
}

TEST_F(AppSettingsTest, RecentNotesTemplatesAndFileKinds)
{
    // Has just the two members the lookup reads, which shows that any type with these names and
    // types will do.
    struct RecentNoteLike
    {
        std::optional<QUuid> noteTypeID;
        QString noteTypeName;
    };
    auto s = launch();
    // No type has this fresh id, so the stored name decides. The name must match exactly, so
    // "phone call" finds nothing, although adding custom types ignores case.
    EXPECT_EQ(s->noteTypeForRecentNote(RecentNoteLike{QUuid::createUuid(), QStringLiteral("Phone Call")}),
              NoteType::phoneCall());
    EXPECT_FALSE(s->noteTypeForRecentNote(RecentNoteLike{QUuid::createUuid(), QStringLiteral("phone call")}));
    // A known id wins, even when the name beside it matches no type.
    EXPECT_EQ(s->noteTypeForRecentNote(RecentNoteLike{NoteType::reviewNote().id(), QStringLiteral("x")}),
              NoteType::reviewNote());

    const QUuid id = NoteType::fileNote().id();
    // Leading blank lines are part of the template and are kept; text made up only of white space
    // counts as none and removes the entry, also when the whole map is set at once.
    s->setTemplate(QStringLiteral("\n\nSummary:"), id);
    EXPECT_EQ(s->noteTemplate(id), QStringLiteral("\n\nSummary:"));
    s->setTemplate(QStringLiteral("  \n "), id);
    EXPECT_FALSE(s->noteTemplates().contains(id));
    s->setNoteTemplates({{id, QStringLiteral("  ")}});
    EXPECT_FALSE(s->noteTemplate(id).has_value());

    s->toggleFileType(NewFileType::markdownFile);
    EXPECT_EQ(group.data(QStringLiteral("enabledFileTypes")), QByteArray(R"(["txt","rtf"])"));
    s->toggleFileType(NewFileType::textFile);
    s->toggleFileType(NewFileType::richTextFile);
    // Switching off the last type stores an empty array. The key stays, so "none" remains distinct
    // from "never chosen".
    EXPECT_EQ(group.data(QStringLiteral("enabledFileTypes")), QByteArray("[]"));
}

TEST_F(AppSettingsTest, LabelsSnapshotAndShortcutText)
{
    auto s = launch();
    EXPECT_EQ(s->attendeesLabel(), QStringLiteral("Attendees"));
    s->setAttendeesLabelOverride(QStringLiteral("Present"));
    EXPECT_EQ(s->attendeesLabel(), QStringLiteral("Present"));
    // An empty override is shown as an empty label and does not fall back to the profile's.
    s->setAttendeesLabelOverride(QString());
    EXPECT_EQ(s->attendeesLabel(), QString());
    EXPECT_EQ(s->callWithLabel(), QStringLiteral("Call with"));

    s->setIndustryProfile(IndustryProfile::simple());
    s->setPageSize(LayoutConstants::PageSize::a4);
    // The snapshot holds its own copies, so the later change to US Letter must not reach a
    // document already being made with A4.
    const DocumentSettingsSnapshot snap = s->documentSettingsSnapshot();
    // All eight labels are present, even though the simple profile's reference label is empty.
    EXPECT_EQ(snap.labels().size(), 8);
    EXPECT_EQ(snap.label(PDFField::referenceNumber), QString());
    EXPECT_EQ(snap.label(PDFField::date), QStringLiteral("Date"));
    s->setPageSize(LayoutConstants::PageSize::usLetter);
    EXPECT_EQ(snap.pageSize(), LayoutConstants::PageSize::a4);
}

TEST_F(AppSettingsTest, ApplyingProfilesAndComparingTheirDefaults)
{
    auto s = launch();
    // These three are the user's own choices and must survive each profile applied below.
    s->setOutputFormat(OutputFormat::markdown);
    s->setCorrespondenceFolderName(QStringLiteral("Letters"));
    s->setCallWithLabelOverride(QStringLiteral("Spoke with"));

    s->applyIndustryProfile(IndustryProfile::simple());
    EXPECT_EQ(s->folderDetectionMethod(), FolderDetectionMethod::manual);
    EXPECT_EQ(s->subfolderMode(), SubfolderMode::saveToRoot);
    EXPECT_TRUE(s->subfolderNames().isEmpty());
    EXPECT_EQ(s->visibleBuiltInNoteTypes(), IndustryProfile::simple().defaultNoteTypes());

    s->applyIndustryProfile(IndustryProfile::legal());
    EXPECT_EQ(s->folderDetectionMethod(), FolderDetectionMethod::numericPrefix);
    EXPECT_EQ(s->subfolderMode(), SubfolderMode::searchSubfolders);
    // The simple profile left this list empty, so the name comes back from the legal profile.
    EXPECT_EQ(s->subfolderNames(), QStringList{QStringLiteral("Correspondence")});
    EXPECT_EQ(s->outputFormat(), OutputFormat::markdown);
    EXPECT_EQ(s->correspondenceFolderName(), QStringLiteral("Letters"));
    EXPECT_EQ(s->callWithLabelOverride(), QStringLiteral("Spoke with"));

    s->applyIndustryProfile(IndustryProfile::realEstate());
    // The match holds although the output format and the correspondence folder name are still the
    // user's own.
    EXPECT_TRUE(s->profileDefaultsMatch(IndustryProfile::realEstate()));
    EXPECT_FALSE(s->profileDefaultsMatch(IndustryProfile::medical()));
    // Only the subfolder names change from here on, so both mismatches come from them.
    s->setSubfolderNames({QStringLiteral("Correspondence"), QStringLiteral("Documents"), QStringLiteral("Notes")});
    EXPECT_FALSE(s->profileDefaultsMatch(IndustryProfile::realEstate()));
    s->setSubfolderNames({QStringLiteral("documents"), QStringLiteral("Correspondence"), QStringLiteral("Notes")});
    EXPECT_FALSE(s->profileDefaultsMatch(IndustryProfile::realEstate()));

    // The next launch finds the profile by its id, and the resolver its configuration.
    auto next = launch();
    EXPECT_EQ(next->industryProfile(), IndustryProfile::realEstate());
    // Built from the relaunched settings, so the profile's pattern type and the edited folder
    // names have gone through the store first.
    const MatterContextResolver::Configuration config(*next);
    EXPECT_EQ(config.parsingPatternType, ParsingPattern::PatternType::realEstate);
    EXPECT_EQ(config.folderDetectionMethod, FolderDetectionMethod::anyParseable);
    EXPECT_EQ(config.correspondenceFolderName, QStringLiteral("Letters"));
    EXPECT_EQ(config.subfolderNames.first(), QStringLiteral("documents"));
}

} // namespace
