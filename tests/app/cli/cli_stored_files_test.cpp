// Damaged, odd and hostile stored files in a real profile: the command line
// must run, leave the user's file as it was (or keep it aside when it is
// broken), and never hang on it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "transforms/transform_registry.h"

namespace {

// Limit for one run of the program, 60 seconds. When it passes, run() kills the process and leaves
// `finished` false, so a hang becomes a failed test and not a stuck suite.
constexpr int kBoundMs = 60000;

// The lines `list` prints for the built-ins alone.
qsizetype builtInCount() {
    // A fresh registry that has read no preference file, so the count follows the linked transform
    // code and the tests that compare against it need no change for a new built-in.
    return TransformRegistry().all().size();
}

struct CliRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // Skipping empty parts drops the piece after the final line break: "a\nb\n" gives two lines,
    // not three.
    QStringList lines() const { return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts); }
};

// A throw-away profile: the configuration and data folders the program uses.
class Profile {
public:
    Profile() {
        QDir().mkpath(configDir());
        QDir().mkpath(dataDir());
    }
    // The leading `config` and `data` parts must match the XDG folders that run() sets, since the
    // program looks for its own tandry-text folder below them.
    QString configDir() const { return m_dir.filePath(QStringLiteral("config/tandry-text")); }
    QString dataDir() const { return m_dir.filePath(QStringLiteral("data/tandry-text")); }
    QString preferencesPath() const { return configDir() + QStringLiteral("/preferences.json"); }

    void writePreferences(const QByteArray& bytes) const { write(preferencesPath(), bytes); }
    // ASSERT macros need a function that returns void, and a failure leaves just this helper: the
    // calling test goes on with the failure recorded.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Gives empty bytes both for an empty file and for one that cannot be opened. The callers
    // compare with content that is not empty, so a missing file still fails them.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList brokenFiles(const QString& folder) const {
        return QDir(folder).entryList({QStringLiteral("*.broken-*")}, QDir::Files);
    }

    // Starts from the system environment and overrides the XDG folders, so the program works on
    // this profile and not on that of whoever runs the tests. The C locale takes the tester's
    // language settings out of the result.
    CliRun run(const QStringList& args, const QByteArray& input = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TANDRY_CLI_PATH), args);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        // Sends end of input once the buffered bytes are written. A program that reads standard
        // input to its end would otherwise wait until the time limit.
        process.closeWriteChannel();
        CliRun result;
        result.finished = process.waitForFinished(kBoundMs);
        if (!result.finished) {
            process.kill();
            // Waits until the killed process is gone, so that exitStatus() reports a crash and the
            // exit code below becomes -1.
            process.waitForFinished();
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private:
    QTemporaryDir m_dir;
};

// The preference file's JSON with one string value holding `json` as text.
QByteArray withStoredText(const char* key, const QByteArray& json) {
    QByteArray escaped = json;
    // Backslashes go first. The second step turns a quote into \" and in the other order that new
    // backslash would be doubled to \\" so that the quote ended the string early.
    escaped.replace('\\', "\\\\").replace('"', "\\\"");
    // The empty language list keeps translation lines out of `list`, so the caller can compare
    // with builtInCount() alone.
    return QByteArray("{\"translation_languages\":[],\"") + key + "\":\"" + escaped + "\"}";
}

} // namespace

TEST(CliStoredFiles, BrokenPreferenceFilesAreKeptAsideAndTheProgramRuns) {
    // The third text is valid JSON, nested just 200 deep beside a good entry. It counts as broken
    // too, and since the line count stays at the built-ins, its "fr" is not taken over.
    const QByteArray cases[] = {
        QByteArray(100000, '['),                                             // deep and unclosed
        "{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}", // deep and valid
        "{\"translation_languages\":[\"fr\"],\"x\":" + QByteArray(200, '[') + QByteArray(200, ']') + "}",
        "{\"auto_paste_enabled\": false,", // cut off
    };
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.left(60).toStdString());
        Profile profile;
        profile.writePreferences(content);
        const CliRun run = profile.run({QStringLiteral("list")});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.lines().size(), builtInCount());
        const QStringList broken = profile.brokenFiles(profile.configDir());
        // One start makes one copy. The next check wants it byte for byte, so that the user loses
        // nothing of the damaged file.
        ASSERT_EQ(broken.size(), 1);
        EXPECT_EQ(Profile::read(profile.configDir() + u'/' + broken[0]), content);
        // What replaces it is small: the defaults, not a rewrite of the nesting.
        EXPECT_LT(QFileInfo(profile.preferencesPath()).size(), 4096);
    }
}

TEST(CliStoredFiles, PreferenceFileThatIsNoRegularFileIsLeftAloneAndNothingHangs) {
    Profile fifo;
    // Opening a FIFO for reading normally blocks until some process opens it for writing, and here
    // none does. A plain open at the start would therefore run into the time limit.
    ASSERT_EQ(mkfifo(fifo.preferencesPath().toLocal8Bit().constData(), 0600), 0);
    Profile folder;
    ASSERT_TRUE(QDir().mkpath(folder.preferencesPath()));
    for (const Profile* profile : {&fifo, &folder}) {
        const CliRun list = profile->run({QStringLiteral("list")});
        ASSERT_TRUE(list.finished) << "a FIFO must not block the start";
        EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
        EXPECT_EQ(list.lines().size(), builtInCount());
        const CliRun upper = profile->run({QStringLiteral("transform"), QStringLiteral("case.upper")}, "ok");
        ASSERT_TRUE(upper.finished);
        EXPECT_EQ(upper.exitCode, 0);
        EXPECT_EQ(upper.out, "OK");
        // Not replaced by a regular file, not moved aside.
        const QFileInfo info(profile->preferencesPath());
        EXPECT_TRUE(info.exists());
        EXPECT_FALSE(info.isFile());
        EXPECT_TRUE(profile->brokenFiles(profile->configDir()).isEmpty());
    }
}

TEST(CliStoredFiles, OddEntriesAreReadTolerantlyAndTheFileIsNotRewritten) {
    Profile profile;
    // The presets are JSON inside a JSON string and are decoded twice: \\t is \t after the outer
    // parse and a real tab after the inner one. Of the languages, the number, the null, the object
    // and the second "fr" are to be passed over.
    const QByteArray content =
        R"({"translation_languages":["fr",3,null,"fr",{"x":1},"ja"],)"
        R"("custom_presets":"[{\"id\":\"case.upper\",\"name\":\"Tab\\there\\nnext\",\"instruction\":\"x\"},)"
        R"({\"id\":\"custom.preset.7\",\"name\":\"Seven\",\"instruction\":\"y\"},)"
        R"({\"id\":\"custom.preset.7\",\"name\":\"Again\",\"instruction\":\"z\"}]",)"
        R"("pinned_transform_ids":["case.upper",1,"case.upper"]})";
    profile.writePreferences(content);
    const CliRun run = profile.run({QStringLiteral("list")});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.lines();
    // A raw tab in the preset's name would make four on its line, and a raw line break would cut
    // the line in two.
    for (const QString& line : lines)
        EXPECT_EQ(line.count(u'\t'), 3) << line.toStdString();
    // Built-in first and once; the clashing preset under a fresh id, its tab
    // and line break escaped; a repeated preset id and language listed once.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^case\\.upper\\t"))),
              QStringList{QStringLiteral("case.upper\tUPPERCASE\tCase Conversion\tlocal")});
    EXPECT_TRUE(lines.contains(QStringLiteral("case.upper.2\tCustom: Tab\\there\\nnext\tCustom\tai")));
    EXPECT_EQ(lines.filter(QStringLiteral("custom.preset.7\t")),
              QStringList{QStringLiteral("custom.preset.7\tCustom: Seven\tCustom\tai")});
    EXPECT_EQ(lines.filter(QStringLiteral("translate.fr\t")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("translate.ja\t")).size(), 1);
    // Two presets, case.upper.2 and custom.preset.7, and two languages, fr and ja, on top of the
    // built-ins.
    EXPECT_EQ(lines.size(), builtInCount() + 2 + 2);
    // A read-only command leaves the user's file byte for byte.
    EXPECT_EQ(Profile::read(profile.preferencesPath()), content);
    EXPECT_TRUE(profile.brokenFiles(profile.configDir()).isEmpty());
}

TEST(CliStoredFiles, DeeplyNestedStoredTextsGiveDefaultsForTheirEntryOnly) {
    // The nesting goes inside a string value, so the file itself is flat, valid JSON and must stay
    // in place. What is too deep is the text of one entry, found when that text is parsed in its
    // turn.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    for (const char* key : {"custom_presets", "transform_hotkeys", "ai_model_config", "hotkey"}) {
        SCOPED_TRACE(key);
        Profile profile;
        const QByteArray content = withStoredText(key, deep);
        profile.writePreferences(content);
        const CliRun list = profile.run({QStringLiteral("list")});
        ASSERT_TRUE(list.finished);
        EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
        EXPECT_EQ(list.lines().size(), builtInCount());
        const CliRun upper = profile.run({QStringLiteral("transform"), QStringLiteral("case.upper")}, "ok");
        ASSERT_TRUE(upper.finished);
        EXPECT_EQ(upper.out, "OK");
        EXPECT_EQ(Profile::read(profile.preferencesPath()), content);
    }
}

TEST(CliStoredFiles, ManyPreferenceKeysLoadInLinearTime) {
    // 300,000 keys took minutes when every insertion checked the earlier keys.
    Profile profile;
    QByteArray content = R"({"translation_languages":["de"])";
    for (int i = 0; i < 300000; ++i)
        content += ",\"key" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    content += '}';
    profile.writePreferences(content);
    const CliRun run = profile.run({QStringLiteral("list")});
    // Checking each key against all earlier ones would take about 45 billion comparisons (300,000
    // squared, halved), which the time limit in run() turns into a failure here.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The built-ins and one translation line for "de". The number is written out, so it must
    // change when a built-in is added.
    EXPECT_EQ(run.lines().size(), 63);
    EXPECT_EQ(Profile::read(profile.preferencesPath()), content);
}

TEST(CliStoredFiles, BrokenPricingCacheIsKeptAsideAndAnAiRunStillReportsItsOwnFailure) {
    Profile profile;
    // A local server that needs no key, at an address where nothing listens.
    profile.writePreferences(
        withStoredText("ai_model_config",
                       R"({"activeProvider":"ollama","providers":{"ollama":{"tierModels":{"light":"m","standard":"m",)"
                       R"("advanced":"m"},"baseUrl":"http://127.0.0.1:9"}},"group":"textVision"})"));
    const QString cache = profile.dataDir() + QStringLiteral("/model_pricing_cache.json");
    const QByteArray deep = "{\"providers\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    Profile::write(cache, deep);
    const CliRun run = profile.run({QStringLiteral("transform"), QStringLiteral("tone.professional")}, "hello");
    ASSERT_TRUE(run.finished);
    // The transform fails because nothing answers at that address. The damaged cache must not turn
    // this into a crash, which would show as -1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.isEmpty());
    const QStringList broken = profile.brokenFiles(profile.dataDir());
    ASSERT_EQ(broken.size(), 1);
    EXPECT_EQ(Profile::read(profile.dataDir() + u'/' + broken[0]), deep);
}
