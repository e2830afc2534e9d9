// The layering rule: each folder's README says in one "May depend on:" line which
// folders of the suite its sources may include from (each in backticks with a trailing
// slash); an include from any other folder is an error. The rule is checked over the
// real source tree, and the checker itself over small trees made on disk.
//
// A folder's own files are those below it that no deeper folder with such a line
// claims. Every top folder and every sub-folder of ui/ must have the line.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace vx::test {
namespace {

// A README line counts only when its trimmed text starts with exactly these words, in this case
// and with no list mark or emphasis before them. The problem texts quote it too.
constexpr char kRuleLead[] = "May depend on:";

// Compared with what follows the last dot of a file name, case included. A file with another
// suffix is not searched for includes.
const QStringList kSourceSuffixes{QStringLiteral("h"), QStringLiteral("hpp"), QStringLiteral("cpp"),
                                  QStringLiteral("cc"), QStringLiteral("c"), QStringLiteral("inc")};

// One broken rule, as report() prints it. For a folder that has no README at all, the file is the
// folder's own name with a trailing slash.
struct Problem {
    QString file;  // relative to the tree's root
    int line = 0;  // 0: the README as a whole
    QString text;
};

// The folders a README's line allows ("config", "ui/rules"), or nothing when the README
// has no line. `count` receives the number of lines found.
std::optional<QStringList> readRule(const QString& readme, int& count)
{
    // Set before the file is opened, so a file that cannot be read also reports 0 lines.
    count = 0;
    QFile f(readme);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Captures the folder without its last slash: "`ui/rules/`, Qt Core" gives "ui/rules". Words
    // outside backticks, or in backticks without the closing slash, are passed over, so a README
    // may name libraries freely.
    static const QRegularExpression folder(QStringLiteral("`([^`]+)/`"));
    std::optional<QStringList> allowed;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (!line.startsWith(QLatin1String(kRuleLead)))
            continue;
        ++count;
        QStringList folders;
        for (auto it = folder.globalMatch(line); it.hasNext();)
            folders << it.next().captured(1);
        // A line that names no folders gives an empty list, which differs from no line at all: the
        // folder then may include only from itself. With several lines the last one stands, and
        // the count lets the caller object.
        allowed = folders;
    }
    return allowed;
}

// Make a new object for each check: run() adds to the rules and problems it already holds and
// clears neither.
class LayeringCheck {
public:
    // An absolute root keeps the paths built from it independent of the current directory.
    explicit LayeringCheck(const QString& root) : m_root(QDir(root).absolutePath()) {}

    // The rules come first, and a fault in them ends the check there. Without a complete set,
    // files of a folder lacking its line would be judged by the wrong rule or by none, and the
    // false include errors would bury the real cause.
    std::vector<Problem> run()
    {
        collectRules();
        if (m_problems.empty())
            checkIncludes();
        return m_problems;
    }

private:
    // Top folders: every folder directly below the root but hidden ones and build trees.
    QStringList topFolders() const
    {
        QStringList folders;
        // Hidden folders are left out because QDir::Hidden is not asked for. Sorting by name gives
        // the problems a steady order, on which the tests of several problems rely.
        for (const QFileInfo& info : QDir(m_root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // A CMakeCache.txt directly inside marks a folder as a build tree. Links are skipped
            // so that no folder is read through a second name.
            if (info.isSymLink() || QFileInfo::exists(info.filePath() + QStringLiteral("/CMakeCache.txt")))
                continue;
            folders << info.fileName();
        }
        return folders;
    }

    // Fills m_rules in two passes. The folders that must have a line are checked strictly and
    // their faults recorded; deeper folders are then picked up if they have a line, and nothing is
    // reported when they have none.
    void collectRules()
    {
        QStringList required = topFolders();
        // The sub-folders of ui/ are looked up only when ui/ is among the top folders, so a tree
        // without it passes. They are appended behind the top folders, and their problems come in
        // that order.
        for (const QString& top : topFolders()) {
            if (top != QLatin1String("ui"))
                continue;
            for (const QString& sub : QDir(m_root + QStringLiteral("/ui")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                required << QStringLiteral("ui/") + sub;
        }
        for (const QString& folder : required) {
            int count = 0;
            const QString readme = folder + QStringLiteral("/README.md");
            // A missing file and a file without the line both give a count of 0, so existence is
            // tested first to choose the right message. In the last branch exactly one line was
            // found, and the rule is then certain to hold a value.
            const std::optional<QStringList> rule = readRule(m_root + QLatin1Char('/') + readme, count);
            if (!QFileInfo::exists(m_root + QLatin1Char('/') + readme))
                m_problems.push_back({folder + QLatin1Char('/'), 0, QStringLiteral("has no README.md")});
            else if (count == 0)
                m_problems.push_back({readme, 0, QStringLiteral("has no line starting \"%1\"").arg(kRuleLead)});
            else if (count > 1)
                m_problems.push_back({readme, 0, QStringLiteral("has %1 lines starting \"%2\"; one says it").arg(count).arg(kRuleLead)});
            else
                m_rules.insert(folder, *rule);
        }
        // Deeper folders may have a line of their own (bench/ui/): they are checked by it.
        QDirIterator it(m_root, {QStringLiteral("README.md")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // A README in the root itself gives ".", which is not a top folder, so inScope() turns
            // it away. Folders of the first pass are already in m_rules and are not read again.
            const QString folder = QDir(m_root).relativeFilePath(QFileInfo(it.next()).path());
            if (m_rules.contains(folder) || !inScope(folder))
                continue;
            int count = 0;
            // A deeper folder without the line gets no entry, and governingFolder() then falls
            // back to the nearest rule above it.
            if (const std::optional<QStringList> rule = readRule(it.filePath(), count))
                m_rules.insert(folder, *rule);
        }
    }

    // Only the first part of the path decides: "build/x/y" is out when build/ is a build tree. The
    // recursive search for README files does not know of such trees and would otherwise take rules
    // from them.
    bool inScope(const QString& relative) const
    {
        const QString top = relative.section(QLatin1Char('/'), 0, 0);
        return topFolders().contains(top);
    }

    // The folder whose rule governs a file: the deepest folder with a rule above it.
    QString governingFolder(const QString& relativeFile) const
    {
        // Starts at the file's own folder and climbs one level at a time. For
        // "ui/rules/detail/A.h" it tries "ui/rules/detail", then "ui/rules", and stops at the
        // first with a rule. A file directly in the root has the path "." and gets an empty
        // result.
        QString folder = QFileInfo(relativeFile).path();
        while (!folder.isEmpty() && folder != QLatin1String(".")) {
            if (m_rules.contains(folder))
                return folder;
            // A folder without a slash is a top folder; the empty string that follows it ends the
            // climb.
            const int slash = folder.lastIndexOf(QLatin1Char('/'));
            folder = slash < 0 ? QString() : folder.left(slash);
        }
        return {};
    }

    // "x.h" next to the including file, else from the root.
    std::optional<QString> resolve(const QString& relativeFile, const QString& include) const
    {
        // The including file's folder is tried before the root, the order in which compilers
        // usually look up a quoted include. Cleaning the path matters for the rule:
        // "ui/window/../../base/Base.h" becomes "base/Base.h" and is then judged as part of base/.
        const QString beside = QFileInfo(relativeFile).path() + QLatin1Char('/') + include;
        if (QFileInfo::exists(m_root + QLatin1Char('/') + beside))
            return QDir::cleanPath(beside);
        if (QFileInfo::exists(m_root + QLatin1Char('/') + include))
            return QDir::cleanPath(include);
        return std::nullopt;
    }

    // A listed folder also covers what lies below it. The slash in the prefix keeps "ui" from
    // allowing "uikit", and it works in one direction only: listing "ui/rules" does not allow
    // "ui".
    static bool allows(const QStringList& allowed, const QString& folder)
    {
        for (const QString& a : allowed)
            if (folder == a || folder.startsWith(a + QLatin1Char('/')))
                return true;
        return false;
    }

    // Goes through the source files line by line, finds each quoted include on disk and compares
    // the folder that governs the target with the rule of the folder that governs the file.
    void checkIncludes()
    {
        // Only quoted includes match; those in angle brackets, such as Qt's, are outside the rule.
        // The text is matched without preprocessing, so an include inside an inactive #if counts
        // as well.
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
        for (const QString& top : topFolders()) {
            QDirIterator it(m_root + QLatin1Char('/') + top, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo info(it.next());
                if (!kSourceSuffixes.contains(info.suffix()))
                    continue;
                const QString file = QDir(m_root).relativeFilePath(info.filePath());
                // This is not empty here: the check gets this far only when each top folder has
                // its rule, and the file lies below one of them.
                const QString own = governingFolder(file);
                QFile f(info.filePath());
                if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                    continue;
                int lineNumber = 0;
                while (!f.atEnd()) {
                    // Raised before the match, so the first line is number 1.
                    ++lineNumber;
                    const QRegularExpressionMatch m = include.match(QString::fromUtf8(f.readLine()));
                    if (!m.hasMatch())
                        continue;
                    const std::optional<QString> target = resolve(file, m.captured(1));
                    // A quoted include has to be found in the tree. A generated or third-party
                    // header that is neither beside the file nor under the root is therefore
                    // reported too.
                    if (!target) {
                        m_problems.push_back({file, lineNumber,
                                              QStringLiteral("includes \"%1\", which is neither beside it nor "
                                                             "under the root").arg(m.captured(1))});
                        continue;
                    }
                    // The governing folder of the target, not the one it lies in directly: a
                    // header in a sub-folder without a line of its own counts for the folder
                    // above.
                    const QString from = governingFolder(*target);
                    // Files under the same rule may include each other freely. A parent gets no
                    // such favour: a file of ui/rules/ that includes one governed by ui/ needs ui/
                    // in its own line.
                    if (from == own || allows(m_rules.value(own), from))
                        continue;
                    // The strings are passed in one arg() call, which fills the places in a single
                    // pass, so a percent sign in a path is not taken for another place.
                    m_problems.push_back({file, lineNumber,
                                          QStringLiteral("includes \"%1\" from %2/, which %3/README.md does not "
                                                         "list under \"%4\"")
                                              .arg(m.captured(1), from, own, QLatin1String(kRuleLead))});
                }
            }
        }
    }

    // The paths in problems and in the rules are relative to this.
    QString m_root;
    // The names carry no trailing slash, on either side, so they can be compared directly with the
    // paths from QFileInfo.
    QMap<QString, QStringList> m_rules;  // folder -> folders it may include from
    std::vector<Problem> m_problems;
};

// Builds lines such as "base/Base.cpp:3: includes ...", the form compilers use, and leaves the
// number out when it is 0.
std::string report(const std::vector<Problem>& problems)
{
    std::string out;
    for (const Problem& p : problems) {
        out += p.file.toStdString();
        if (p.line > 0)
            out += ":" + std::to_string(p.line);
        out += ": " + p.text.toStdString() + "\n";
    }
    return out;
}

// The build must define VX_SOURCE_DIR as a string literal, since QStringLiteral takes nothing
// else. A failure prints the whole list of problems at once.
TEST(Layering, EverySourceFileIncludesOnlyFromTheFoldersItsReadmeAllows)
{
    const std::vector<Problem> problems = LayeringCheck(QStringLiteral(VX_SOURCE_DIR)).run();
    EXPECT_TRUE(problems.empty()) << report(problems);
}

// ---- The checker on small trees -----------------------------------------------------------

class LayeringTree : public ::testing::Test {
protected:
    // Creates the parent folders as needed and replaces a file of the same name. The ASSERT leaves
    // only this function; the test that called it goes on with the failure recorded.
    void write(const QString& path, const QByteArray& text)
    {
        const QString full = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A new checker for each call reads the tree as it is now, so a test may write more files
    // between calls, or call it again for the failure text.
    std::vector<Problem> check() { return LayeringCheck(m_dir.path()).run(); }

    // A tree that obeys the rule: base/ at the bottom, logic/ on it, ui/ with two sub-folders on
    // top. The tests below add to it, and those that look for a problem rely on this tree
    // contributing none.
    void SetUp() override
    {
        write("base/README.md", "# base/\n\nMay depend on: Qt Core.\n");
        write("base/Base.h", "#pragma once\n");
        write("logic/README.md", "# logic/\n\nMay depend on: `base/`, Qt Core.\n");
        write("logic/Logic.h", "#pragma once\n#include \"base/Base.h\"\n");
        write("ui/README.md", "# ui/\n\nMay depend on: `logic/`, `base/`.\n");
        write("ui/rules/README.md", "May depend on: `logic/`.\n");
        write("ui/rules/Rules.h", "#include \"logic/Logic.h\"\n");
        write("ui/window/README.md", "May depend on: `ui/rules/`, `logic/`.\n");
        write("ui/window/Window.cpp", "#include \"Window.h\"\n#include \"ui/rules/Rules.h\"\n");
        write("ui/window/Window.h", "#pragma once\n#include <QWidget>\n");
    }

    // Removes the tree from the disk when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(LayeringTree, AllowedIncludesAndOwnFolderIncludesPass)
{
    EXPECT_TRUE(check().empty()) << report(check());
}

TEST_F(LayeringTree, AnIncludeFromAnUnlistedFolderNamesFileLineAndFolder)
{
    // The second line includes from the folder itself and must pass; only the third breaks the
    // rule.
    write("base/Base.cpp", "// base\n#include \"Base.h\"\n#include \"logic/Logic.h\"\n");
    const std::vector<Problem> problems = check();
    ASSERT_EQ(problems.size(), 1u) << report(problems);
    EXPECT_EQ(problems[0].file, QStringLiteral("base/Base.cpp"));
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_TRUE(problems[0].text.contains(QStringLiteral("from logic/"))) << problems[0].text.toStdString();
}

TEST_F(LayeringTree, ASubFolderOfUiFollowsItsOwnLineNotItsParents)
{
    // ui/ lists base/, but ui/rules/ does not.
    write("ui/rules/More.cpp", "#include \"base/Base.h\"\n");
    const std::vector<Problem> problems = check();
    ASSERT_EQ(problems.size(), 1u) << report(problems);
    EXPECT_EQ(problems[0].file, QStringLiteral("ui/rules/More.cpp"));
    // The README named is the one whose rule was applied, here that of ui/rules/ and not that of
    // ui/.
    EXPECT_TRUE(problems[0].text.contains(QStringLiteral("ui/rules/README.md")));
}

TEST_F(LayeringTree, ARelativeIncludeCountsForTheFolderItLandsIn)
{
    // Read as text, the path names no listed or unlisted folder at its start; only after it is
    // resolved does it land in base/, which ui/window/ does not list.
    write("ui/window/Sneaky.cpp", "#include \"../../base/Base.h\"\n");
    const std::vector<Problem> problems = check();
    ASSERT_EQ(problems.size(), 1u) << report(problems);
    EXPECT_TRUE(problems[0].text.contains(QStringLiteral("from base/")));
}

TEST_F(LayeringTree, AListedParentFolderAllowsItsSubFolders)
{
    // The entry `ui/` is enough for ui/window/ and ui/rules/, though both have rules of their own.
    write("tools/README.md", "May depend on: `ui/`.\n");
    write("tools/Tool.cpp", "#include \"ui/window/Window.h\"\n#include \"ui/rules/Rules.h\"\n");
    EXPECT_TRUE(check().empty()) << report(check());
}

TEST_F(LayeringTree, AFolderWithoutTheLineIsAnError)
{
    // "Depends on" is not the expected wording, so the line is not found. The include check is
    // then skipped, which leaves this one problem.
    write("newlib/README.md", "# newlib/\n\nDepends on Qt Core.\n");
    write("newlib/New.h", "#pragma once\n");
    const std::vector<Problem> problems = check();
    ASSERT_EQ(problems.size(), 1u) << report(problems);
    EXPECT_EQ(problems[0].file, QStringLiteral("newlib/README.md"));
}

TEST_F(LayeringTree, AFolderWithoutAReadmeAndAUiSubFolderWithoutTheLineAreErrors)
{
    write("bare/Bare.h", "#pragma once\n");
    write("ui/extra/Extra.h", "#pragma once\n");
    write("ui/extra/README.md", "# ui/extra/\n");
    const std::vector<Problem> problems = check();
    // The order is fixed: top folders by name come first, then the sub-folders of ui/.
    ASSERT_EQ(problems.size(), 2u) << report(problems);
    EXPECT_EQ(problems[0].file, QStringLiteral("bare/"));
    EXPECT_EQ(problems[1].file, QStringLiteral("ui/extra/README.md"));
}

TEST_F(LayeringTree, AnIncludeThatLeadsNowhereIsReported)
{
    write("logic/Logic.cpp", "#include \"Missing.h\"\n");
    const std::vector<Problem> problems = check();
    ASSERT_EQ(problems.size(), 1u) << report(problems);
    EXPECT_EQ(problems[0].line, 1);
}

TEST_F(LayeringTree, ABuildTreeInsideTheRootIsNotRead)
{
    // The file may be empty; that it exists is enough. Read as an ordinary folder, build/ would
    // fail at once for having no README.
    write("build/CMakeCache.txt", "");
    write("build/generated/Gen.cpp", "#include \"ui/window/Window.h\"\n");
    EXPECT_TRUE(check().empty()) << report(check());
}

}  // namespace
}  // namespace vx::test
