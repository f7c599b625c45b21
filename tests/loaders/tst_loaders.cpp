// Tests of the file-system and in-memory template loaders and of the caching decorator.
#include <quillet/abstractlocalizer.h>
#include <quillet/cachingloaderdecorator.h>
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/templateloader.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <atomic>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quillet;

namespace
{

// Records the catalog requests a loader makes.
class RecordingLocalizer : public AbstractLocalizer
{
public:
    // Kept in the order the requests arrive, as the tests compare order as well as content. They
    // clear the list between steps.
    QStringList calls;

    // Of the overrides, only loadCatalog() and unloadCatalog() record anything. The others answer
    // with empty values.
    QString currentLocale() const override { return {}; }
    void pushLocale(const QString &) override { }
    void popLocale() override { }
    void loadCatalog(const QString &path, const QString &catalog) override
    {
        // Both markers are filled in one call, so a percent sign in the path is not taken for a
        // marker. Without a theme the catalog is empty and the entry ends in a space, as in "load
        // /a/ ".
        calls << QStringLiteral("load %1 %2").arg(path, catalog);
    }
    void unloadCatalog(const QString &catalog) override { calls << QStringLiteral("unload %1").arg(catalog); }
    QString localizeNumber(int) const override { return {}; }
    QString localizeNumber(double) const override { return {}; }
    QString localizeMonetaryValue(double, const QString &) const override { return {}; }
    QString localizeDate(const QDate &, QLocale::FormatType) const override { return {}; }
    QString localizeTime(const QTime &, QLocale::FormatType) const override { return {}; }
    QString localizeDateTime(const QDateTime &, QLocale::FormatType) const override { return {}; }
    QString localizeString(const QString &, const QVariantList &) const override { return {}; }
    QString localizeContextString(const QString &, const QString &, const QVariantList &) const override
    {
        return {};
    }
    QString localizePluralString(const QString &, const QString &, const QVariantList &) const override
    {
        return {};
    }
    QString localizePluralContextString(const QString &, const QString &, const QString &,
                                        const QVariantList &) const override
    {
        return {};
    }
};

// Counts how often the decorated loader really loads.
class CountingLoader : public AbstractTemplateLoader
{
public:
    explicit CountingLoader(QSharedPointer<AbstractTemplateLoader> inner)
        : m_inner(std::move(inner))
    {
    }
    Template loadByName(const QString &name, const Engine *engine) const override
    {
        // Counted before forwarding, so a load that gives null or throws counts as well.
        ++loads;
        return m_inner->loadByName(name, engine);
    }
    std::pair<QString, QString> getMediaUri(const QString &fileName) const override
    {
        return m_inner->getMediaUri(fileName);
    }
    // Questions are passed on without counting; the number stands for loads alone.
    bool canLoadTemplate(const QString &name) const override { return m_inner->canLoadTemplate(name); }
    // A cache placed on top knows only this loader, so it can learn the file behind a name only if
    // the question is passed on. autoReload() relies on that.
    QString templateFileName(const QString &name) const override { return m_inner->templateFileName(name); }

    // Mutable because loadByName() is const.
    mutable int loads = 0;

private:
    QSharedPointer<AbstractTemplateLoader> m_inner;
};

// Creates the directories on the way and replaces what the file held before. The file is closed on
// return, so a loader called next sees all of the content. QVERIFY2 leaves only this helper: a
// failure is recorded, but the calling test runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

// The context is empty, so the output depends on the template alone. The template must not be
// null.
QString render(const Template &t)
{
    Context c;
    return t->render(&c);
}

} // namespace

// init() gives each test function, and each row of a data-driven one, a new directory and a new
// engine, so no test sees files or loaders of another. The tests then build a small directory tree
// and ask a loader about it, mostly by a direct call and in some cases through the engine.
class TestLoaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void firstDirectoryWins();
    void themeHasNoFallback();
    void emptyDirectoryList();
    void nameEscapingTheDirectory_data();
    void nameEscapingTheDirectory();
    void linksAndDotsInTheName_data();
    void linksAndDotsInTheName();
    void missingEntryMovesOn_data();
    void missingEntryMovesOn();
    void unreadableAndOddFiles();
    void onlyRegularFilesAreTemplates_data();
    void onlyRegularFilesAreTemplates();
    void swappedDirectoryNeverLeadsOutside();
    void invalidUtf8();
    void textAsTheStreamReadsIt_data();
    void textAsTheStreamReadsIt();
    void mediaUri();
    void catalogsFollowThemeAndDirectories();
    void nullLocalizerHasNoSideEffects();

    void inMemoryLoader();

    void cachingDecorator();
    void cachingDecoratorReadsOnce();
    void autoReload();

private:
    // Deleted with its content when the next init() replaces it.
    QScopedPointer<QTemporaryDir> m_tmp;
    QScopedPointer<Engine> m_engine;
};

// QtTest calls this before each test function and each data row. Resetting the pointer removes the
// previous directory together with its files.
void TestLoaders::init()
{
    m_tmp.reset(new QTemporaryDir);
    QVERIFY(m_tmp->isValid());
    // The engine is stripped of its default libraries below; a test that needs real tags has to
    // make its own, as autoReload() does.
    m_engine.reset(new Engine);
    // Plain text needs no tag library.
    for (const QString &lib : m_engine->defaultLibraries())
        m_engine->removeDefaultLibrary(lib);
}

void TestLoaders::firstDirectoryWins()
{
    // The theme is a directory between the template directory and the name, so "page.html" is
    // looked for as a/t/page.html and then as b/t/page.html.
    const QString a = m_tmp->filePath(QStringLiteral("a")), b = m_tmp->filePath(QStringLiteral("b"));
    writeFile(a + QStringLiteral("/t/page.html"), "from A");
    writeFile(b + QStringLiteral("/t/page.html"), "from B");
    writeFile(b + QStringLiteral("/t/only-b.html"), "only B");

    FileSystemTemplateLoader loader;
    loader.setTemplateDirs({a, b});
    loader.setTheme(QStringLiteral("t"));
    QCOMPARE(loader.templateDirs(), QStringList({a, b}));
    QCOMPARE(loader.themeName(), QStringLiteral("t"));

    QVERIFY(loader.canLoadTemplate(QStringLiteral("page.html")));
    const Template t = loader.loadByName(QStringLiteral("page.html"), m_engine.data());
    QVERIFY(t);
    // The template is called by the name asked for, not by its path.
    QCOMPARE(t->objectName(), QStringLiteral("page.html"));
    QCOMPARE(render(t), QStringLiteral("from A"));
    // The first directory lacks this file, so the search goes on to the second.
    QCOMPARE(render(loader.loadByName(QStringLiteral("only-b.html"), m_engine.data())), QStringLiteral("only B"));
    // A missing file gives a null template and no exception, unlike the in-memory loader asked
    // directly.
    QVERIFY(!loader.loadByName(QStringLiteral("missing.html"), m_engine.data()));
    QVERIFY(!loader.canLoadTemplate(QStringLiteral("missing.html")));
}

void TestLoaders::themeHasNoFallback()
{
    const QString d = m_tmp->filePath(QStringLiteral("d"));
    writeFile(d + QStringLiteral("/plain.html"), "plain");

    FileSystemTemplateLoader loader;
    loader.setTemplateDirs({d});
    QCOMPARE(render(loader.loadByName(QStringLiteral("plain.html"), m_engine.data())), QStringLiteral("plain"));
    // From here the file is looked for in d/dark, which does not exist. The copy directly in d
    // must not step in for it.
    loader.setTheme(QStringLiteral("dark"));
    QVERIFY(!loader.canLoadTemplate(QStringLiteral("plain.html")));
    QVERIFY(!loader.loadByName(QStringLiteral("plain.html"), m_engine.data()));
}

void TestLoaders::emptyDirectoryList()
{
    // A new loader has no directories, so each question has to end in "not found" without touching
    // the disk's current directory.
    FileSystemTemplateLoader loader;
    QVERIFY(!loader.canLoadTemplate(QStringLiteral("x")));
    QVERIFY(!loader.loadByName(QStringLiteral("x"), m_engine.data()));
    QCOMPARE(loader.getMediaUri(QStringLiteral("x")), std::make_pair(QString(), QString()));
}

void TestLoaders::nameEscapingTheDirectory_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("name");

    // Layout: <tmp>/tpl is the template directory, <tmp>/tpl/t the theme;
    // <tmp>/secret.html, <tmp>/tpl-x/f.html and <tmp>/outside/s.html lie outside.
    QTest::newRow("dot-dot") << QString() << QStringLiteral("../secret.html");
    QTest::newRow("dot-dot through theme") << QStringLiteral("t") << QStringLiteral("../../secret.html");
    // "tpl-x" begins with the characters of "tpl". Comparing paths as plain strings would take it
    // for a place inside; the comparison has to end at a separator.
    QTest::newRow("sibling sharing the prefix") << QString() << QStringLiteral("../tpl-x/f.html");
    QTest::newRow("sibling through theme") << QStringLiteral("t") << QStringLiteral("../../tpl-x/f.html");
    // The name itself looks harmless here; only resolving the link shows that the file lies
    // outside.
    QTest::newRow("symbolic link to a file") << QString() << QStringLiteral("link.html");
    QTest::newRow("through a linked directory") << QString() << QStringLiteral("linkdir/s.html");
}

void TestLoaders::nameEscapingTheDirectory()
{
    QFETCH(QString, theme);
    QFETCH(QString, name);

    const QString dir = m_tmp->filePath(QStringLiteral("tpl"));
    writeFile(dir + QStringLiteral("/t/inside.html"), "inside");
    writeFile(dir + QStringLiteral("/inside.html"), "inside");
    writeFile(m_tmp->filePath(QStringLiteral("secret.html")), "secret");
    writeFile(m_tmp->filePath(QStringLiteral("tpl-x/f.html")), "sibling");
    writeFile(m_tmp->filePath(QStringLiteral("outside/s.html")), "outside");
    // QFile::link() takes the target first. Both links lie inside the template directory and point
    // out of it.
    QVERIFY(QFile::link(m_tmp->filePath(QStringLiteral("secret.html")), dir + QStringLiteral("/link.html")));
    QVERIFY(QFile::link(m_tmp->filePath(QStringLiteral("outside")), dir + QStringLiteral("/linkdir")));

    FileSystemTemplateLoader loader;
    loader.setTemplateDirs({dir});
    loader.setTheme(theme);

    // A control: inside.html exists with and without the theme, so this load shows that the setup
    // works and that the refusals below are due to the name.
    QVERIFY(loader.loadByName(QStringLiteral("inside.html"), m_engine.data()));
    QVERIFY(!loader.loadByName(name, m_engine.data()));
    // The media lookup has to refuse the same names, as it would otherwise hand out the path of an
    // outside file.
    QCOMPARE(loader.getMediaUri(name), std::make_pair(QString(), QString()));
}

void TestLoaders::linksAndDotsInTheName_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inside");

    // Layout: <tmp>/tpl is the template directory with t/page.html, sub/page.html, the links tl -> t,
    // sublink -> sub, pagelink.html -> t/page.html, out -> <tmp>/outside and outside/page.html.
    QTest::newRow("plain") << QString() << QStringLiteral("t/page.html") << true;
    QTest::newRow("plain theme") << QStringLiteral("t") << QStringLiteral("page.html") << true;
    // A theme may span several directories; the name is looked for in tpl/t/deeper.
    QTest::newRow("nested theme") << QStringLiteral("t/deeper") << QStringLiteral("page.html") << true;
    // Links are not refused as such: this one resolves to a place inside the template directory.
    QTest::newRow("linked theme inside") << QStringLiteral("tl") << QStringLiteral("page.html") << true;
    QTest::newRow("linked directory inside") << QString() << QStringLiteral("sublink/page.html") << true;
    QTest::newRow("linked file inside") << QString() << QStringLiteral("pagelink.html") << true;
    QTest::newRow("dot") << QString() << QStringLiteral("./sub/page.html") << true;
    // Going up is allowed as long as the result stays inside: sub/../t/page.html is t/page.html.
    QTest::newRow("dot-dot staying inside") << QString() << QStringLiteral("sub/../t/page.html") << true;
    QTest::newRow("doubled slash") << QString() << QStringLiteral("sub//page.html") << true;
    QTest::newRow("linked theme outside") << QStringLiteral("out") << QStringLiteral("page.html") << false;
    // Without the dots this is out/page.html, and "out" is a link to the outside directory, so the
    // load has to fail.
    QTest::newRow("dot-dot into a linked directory") << QString() << QStringLiteral("sub/../out/page.html")
                                                     << false;
}

// Every way into a file gives the answer of the canonical comparison, whichever way the loader takes.
void TestLoaders::linksAndDotsInTheName()
{
    QFETCH(QString, theme);
    QFETCH(QString, name);
    QFETCH(bool, inside);

    const QString dir = m_tmp->filePath(QStringLiteral("tpl"));
    // Each file has its own text, so picking the wrong one shows in the rendered output.
    writeFile(dir + QStringLiteral("/t/page.html"), "theme page");
    writeFile(dir + QStringLiteral("/t/deeper/page.html"), "deeper page");
    writeFile(dir + QStringLiteral("/sub/page.html"), "sub page");
    writeFile(m_tmp->filePath(QStringLiteral("outside/page.html")), "outside");
    QVERIFY(QFile::link(dir + QStringLiteral("/t"), dir + QStringLiteral("/tl")));
    QVERIFY(QFile::link(dir + QStringLiteral("/sub"), dir + QStringLiteral("/sublink")));
    QVERIFY(QFile::link(dir + QStringLiteral("/t/page.html"), dir + QStringLiteral("/pagelink.html")));
    QVERIFY(QFile::link(m_tmp->filePath(QStringLiteral("outside")), dir + QStringLiteral("/out")));

    FileSystemTemplateLoader loader;
    loader.setTemplateDirs({dir});
    loader.setTheme(theme);
    // The file as the system finds it by plain joining. Without a theme the path holds a doubled
    // slash, which the file system treats as one.
    const QString path = dir + QLatin1Char('/') + theme + QLatin1Char('/') + name;

    // Only loading and media look at where the file lies.
    QVERIFY(loader.canLoadTemplate(name));
    // Loaded before the branch, since rows inside and outside the directory go through the same
    // calls and differ only in the answer.
    const Template t = loader.loadByName(name, m_engine.data());
    const auto uri = loader.getMediaUri(name);
    if (!inside) {
        QVERIFY(!t);
        QCOMPARE(uri, std::make_pair(QString(), QString()));
        return;
    }
    QVERIFY(t);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The expected text is read through the joined path, so the loader must have reached the very
    // file the system reaches.
    QCOMPARE(render(t), QString::fromUtf8(file.readAll()));
    // The second half is the name exactly as it was asked for, with its dots and slashes.
    QCOMPARE(uri.second, name);
    // Joining the two halves may give another spelling of the path, so the canonical forms are
    // compared.
    QCOMPARE(QFileInfo(uri.first + uri.second).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
}

void TestLoaders::missingEntryMovesOn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("movesOn");

    // In the first directory, <name> resolves to nothing that exists; a link
    // with a missing target still counts as there, and ends the search.
    QTest::newRow("absent") << QStringLiteral("page.html") << true;
    // The first directory holds a plain file called file.html, so nothing can lie beneath it and
    // the search continues.
    QTest::newRow("under a file") << QStringLiteral("file.html/page.html") << true;
    QTest::newRow("under a missing directory") << QStringLiteral("nodir/page.html") << true;
    QTest::newRow("under a dangling link") << QStringLiteral("danglingdir/page.html") << true;
    // The entry itself is a link and it is there, although its target is not. The search stops at
    // it, and the copy in the second directory is not used.
    QTest::newRow("dangling link") << QStringLiteral("dangling.html") << false;
}

void TestLoaders::missingEntryMovesOn()
{
    QFETCH(QString, name);
    QFETCH(bool, movesOn);

    const QString a = m_tmp->filePath(QStringLiteral("a")), b = m_tmp->filePath(QStringLiteral("b"));
    QVERIFY(QDir().mkpath(a));
    writeFile(a + QStringLiteral("/file.html"), "a file");
    // The targets of both links are never created, which leaves the links dangling.
    QVERIFY(QFile::link(m_tmp->filePath(QStringLiteral("nothing.html")), a + QStringLiteral("/dangling.html")));
    QVERIFY(QFile::link(m_tmp->filePath(QStringLiteral("nothing")), a + QStringLiteral("/danglingdir")));
    // The second directory has a good copy under the same name in every row, so a failed load can
    // only mean that the search ended in the first.
    writeFile(b + QLatin1Char('/') + name, "from B");

    FileSystemTemplateLoader loader;
    loader.setTemplateDirs({a, b});
    QCOMPARE(loader.canLoadTemplate(name), movesOn);
    const Template t = loader.loadByName(name, m_engine.data());
    QCOMPARE(bool(t), movesOn);
    if (t)
        QCOMPARE(render(t), QStringLiteral("from B"));
    // When the search moves on, the first half is the absolute path of the second directory with a
    // slash at the end; when it ends early, it is empty.
    QCOMPARE(loader.getMediaUri(name).first,
             movesOn ? QDir(b + QLatin1Char('/')).absolutePath() + QLatin1Char('/') : QString());
}

void TestLoaders::unreadableAndOddFiles()
{
    const QString a = m_tmp->filePath(QStringLiteral("a")), b = m_tmp->filePath(QStringLiteral("b"));
    writeFile(b + QStringLiteral("//page.html"), "from B");
    writeFile(b + QStringLiteral("//dir.html"), "from B");
    // A directory carrying the name of a template, placed in the directory that is searched first.
    QDir().mkpath(a + QStringLiteral("/dir.html"));

    FileSystemTemplateLoader loader;
    loader.setTemplateDirs({a, b});

    // A directory named like the template is found first and does not open:
    // the later directory is not tried.
    QVERIFY(!loader.canLoadTemplate(QStringLiteral("dir.html")));
    QVERIFY(!loader.loadByName(QStringLiteral("dir.html"), m_engine.data()));

    writeFile(a + QStringLiteral("/page.html"), "from A");
    // Takes all permissions from the file in the first directory. It is found there and cannot be
    // opened, and the readable copy in the second must not replace it.
    QFile::setPermissions(a + QStringLiteral("/page.html"), QFileDevice::Permissions());
    // Permission bits do not hold root back, so the rest would fail there. The directory case
    // above does not depend on them and has already been checked.
    if (::geteuid() == 0)
        QSKIP("running as root: file permissions do not stop reading");
    QVERIFY(!loader.canLoadTemplate(QStringLiteral("page.html")));
    QVERIFY(!loader.loadByName(QStringLiteral("page.html"), m_engine.data()));

    // A directory that may be searched but not listed still leads to its files.
    writeFile(b + QStringLiteral("/hidden/page.html"), "hidden");
    // With only the execute bit, a file inside can be opened by its name but the directory cannot
    // be listed. A loader that lists directories to find files would fail here.
    QVERIFY(QFile::setPermissions(b + QStringLiteral("/hidden"), QFileDevice::ExeOwner));
    const Template hidden = loader.loadByName(QStringLiteral("hidden/page.html"), m_engine.data());
    // The permissions are restored before the result is checked: QVERIFY returns on failure, and
    // the temporary directory has to be able to list this one to remove it.
    QFile::setPermissions(b + QStringLiteral("/hidden"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(hidden);
    QCOMPARE(render(hidden), QStringLiteral("hidden"));
}

void TestLoaders::onlyRegularFilesAreTemplates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << QStringLiteral("fifo");
    // A device cannot be made without privileges; a link reaches one. canLoadTemplate follows it.
    QTest::newRow("character device") << QStringLiteral("device");
}

// Something that is not a regular file, named like a template in the first directory, is found there and
// refused at once: nothing waits for a writer, and the later directory's copy is not used.
void TestLoaders::onlyRegularFilesAreTemplates()
{
    QFETCH(QString, kind);
    const QString a = m_tmp->filePath(QStringLiteral("a")), b = m_tmp->filePath(QStringLiteral("b"));
    QVERIFY(QDir().mkpath(a));
    writeFile(b + QStringLiteral("/page.html"), "from B");
    const QString path = a + QStringLiteral("/page.html");
    // The watchdog thread reads these bytes, so they have to live until it is joined.
    const QByteArray nativePath = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(nativePath.constData(), 0600) == 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));

    // Held by a shared pointer because the engine takes a share in it; the test asks the same
    // loader directly and through the engine.
    auto loader = QSharedPointer<FileSystemTemplateLoader>::create();
    loader->setTemplateDirs({a, b});
    m_engine->addTemplateLoader(loader);

    // Should the loader block on the FIFO, the watchdog keeps opening it for writing, which ends a blocked
    // open or read, so that the test fails instead of hanging.
    QSemaphore done;
    std::atomic<bool> blocked{false};
    // Waits up to five seconds for the loads to finish. If they do, the thread ends at once; if
    // not, it marks the test as blocked and goes on freeing the loader until the release comes.
    std::thread watchdog([&]() {
        if (done.tryAcquire(1, 5000))
            return;
        blocked = true;
        // Repeated every 50 ms, as the loader may block several times: in each of the three calls
        // below, and in an open as well as in a read.
        while (!done.tryAcquire(1, 50)) {
            // Without O_NONBLOCK this open would itself wait for a reader. With it, the call fails
            // while nobody reads and is tried again; once it succeeds, the close below gives the
            // reader the end of the file.
            const int fd = ::open(nativePath.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    // The answers are stored and checked only after the join. A failing QVERIFY returns from the
    // function, and destroying a thread that was not joined ends the program.
    const bool canLoad = loader->canLoadTemplate(QStringLiteral("page.html"));
    const bool loaded = bool(loader->loadByName(QStringLiteral("page.html"), m_engine.data()));
    const Template throughEngine = m_engine->loadByName(QStringLiteral("page.html"));
    // One release is enough: either the first wait of the watchdog takes it or its loop does.
    done.release();
    watchdog.join();

    QVERIFY2(!blocked, "the loader blocked on a file that is not a template");
    QVERIFY(!canLoad);
    QVERIFY(!loaded);
    // The engine does not hand out a null template; it returns one that carries the error.
    QCOMPARE(throughEngine->errorString(), QStringLiteral("Template not found, page.html"));
}

// One thread keeps swapping a directory of the template's path for a link to an outside directory while
// the loader reads the template: a load may miss, but never reads the outside file.
void TestLoaders::swappedDirectoryNeverLeadsOutside()
{
    // The template is asked for as "sub/page.html" with the theme "t", so the path is
    // tpl/t/sub/page.html. The swap replaces "sub", a directory in the middle of it.
    const QString theme = m_tmp->filePath(QStringLiteral("tpl/t"));
    writeFile(theme + QStringLiteral("/sub/page.html"), "inside");
    writeFile(m_tmp->filePath(QStringLiteral("outside/page.html")), "outside");
    QVERIFY(QFile::link(m_tmp->filePath(QStringLiteral("outside")), theme + QStringLiteral("/sub.link")));
    // The names are encoded before the thread starts, so its loop does nothing but rename.
    const QByteArray sub = QFile::encodeName(theme + QStringLiteral("/sub"));
    // Needed only where the two names cannot be exchanged in one step, hence unused in the other
    // branch.
    [[maybe_unused]] const QByteArray aside = QFile::encodeName(theme + QStringLiteral("/sub.real"));
    const QByteArray link = QFile::encodeName(theme + QStringLiteral("/sub.link"));

    FileSystemTemplateLoader loader;
    loader.setTemplateDirs({m_tmp->filePath(QStringLiteral("tpl"))});
    loader.setTheme(QStringLiteral("t"));

    std::atomic<bool> stop{false};
    // Holds the loads back until the first swap is done, so that they overlap with the swapping.
    QSemaphore swapping;
    std::thread swapper([&]() {
        for (bool first = true; !stop; first = false) {
#ifdef RENAME_EXCHANGE
            // "sub" is never missing: every load meets the directory or the link, the swap in between.
            ::renameat2(AT_FDCWD, sub.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
#else
            // "sub" is in turn the directory, missing, the link and missing again.
            std::rename(sub.constData(), aside.constData());
            // From here to the next rename, "sub" is the link, and a path followed naively leads
            // to the outside file.
            std::rename(link.constData(), sub.constData());
            std::rename(sub.constData(), link.constData());
            // Puts the real directory back, so each round ends as it began.
            std::rename(aside.constData(), sub.constData());
#endif
            // Released once, after the first round; the main thread acquires it once.
            if (first)
                swapping.release();
        }
    });
    swapping.acquire();
    constexpr int loads = 20000;
    int inside = 0, outside = 0;
    for (int i = 0; i < loads; ++i) {
        const Template t = loader.loadByName(QStringLiteral("sub/page.html"), m_engine.data());
        // A null template is a permitted miss, as the name may lead outside or nowhere at that
        // moment. For a loaded one, the conditional picks the counter to raise, and any text other
        // than "inside" counts as outside.
        if (t)
            ++(render(t) == QLatin1String("inside") ? inside : outside);
    }
    // The thread is stopped and joined before the checks, since a failing check leaves the
    // function and would destroy a running thread.
    stop = true;
    swapper.join();

    QCOMPARE(outside, 0);
    // Without this, a loader that refuses everything would pass: some loads must have met the real
    // directory.
    QVERIFY(inside > 0);
}

void TestLoaders::invalidUtf8()
{
    const QString d = m_tmp->filePath(QStringLiteral("d"));
    // The literal is split because the "b" would otherwise be read as another digit of the escape
    // before it. The six bytes are a, two that are invalid in UTF-8, b, and the two-byte form of
    // U+00E9.
    writeFile(d + QStringLiteral("/bad.html"), QByteArray("a\xff\xfe" "b\xc3\xa9", 6));
    FileSystemTemplateLoader loader;
    loader.setTemplateDirs({d});
    const Template t = loader.loadByName(QStringLiteral("bad.html"), m_engine.data());
    QVERIFY(t);
    const QString out = render(t);
    // The invalid bytes must not cost the valid text around them. How many replacement characters
    // they become is left open.
    QVERIFY2(out.startsWith(QLatin1Char('a')) && out.endsWith(QStringLiteral("b\u00e9")), qPrintable(out));
    QVERIFY(out.contains(QChar(QChar::ReplacementCharacter)));
}

void TestLoaders::textAsTheStreamReadsIt_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Several rows put their critical bytes at a multiple of this size, where a reader working in
    // blocks of 16,384 bytes has to carry state over.
    const QByteArray block(16384, 'a');
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("several blocks") << block + block + "\xc3\xa9" + block;
    // Covers a carriage return before a line feed, one by itself and one at the end of the file.
    QTest::newRow("carriage returns") << QByteArray("a\r\nb\rc\r");
    QTest::newRow("utf-8 byte order mark") << QByteArray("\xef\xbb\xbfhello");
    // The length is given because the text holds zero bytes, at the first of which a plain C
    // string would end.
    QTest::newRow("utf-16 byte order mark") << QByteArray("\xff\xfeh\0i\0", 6);
    QTest::newRow("utf-32 byte order mark") << QByteArray("\xff\xfe\0\0h\0\0\0", 8);
    // The first two bytes of a three-byte mark, and nothing after them.
    QTest::newRow("short") << QByteArray("\xef\xbb");
    // The 16,383 letters leave room for one byte in the first block, so the three-byte character
    // is split into one byte there and two in the next.
    QTest::newRow("sequence split by a block") << block.left(16383) + "\xe2\x82\xac" + block;
    // The two bytes of the unfinished character fill the block exactly, 16,382 + 2 = 16,384. The
    // "b" that opens the next block shows that the character is broken.
    QTest::newRow("broken sequence at a block end") << block.left(16382) + "\xe2\x82" + "b\xf0\x9f" + block;
    // The second block starts with two continuation bytes that have no start, followed by a start
    // byte that has no continuation.
    QTest::newRow("broken sequence after a block") << block + "\x82\xac\xc3" + block.left(3);
    // The mark comes 20,000 bytes into the file, beyond the first block, with nothing but carriage
    // returns before it.
    QTest::newRow("carriage returns before a mark") << QByteArray(20000, '\r') + "\xff\xfe" + "x\0";
}

// Whichever way the loader reads a file, the text is what a UTF-8 QTextStream reads from it in text mode.
void TestLoaders::textAsTheStreamReadsIt()
{
    QFETCH(QByteArray, bytes);
    const QString d = m_tmp->filePath(QStringLiteral("d"));
    writeFile(d + QStringLiteral("/t.html"), bytes);

    QFile file(d + QStringLiteral("/t.html"));
    // Text mode treats carriage returns before the stream sees them, so the loader has to treat
    // them alike.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream stream(&file);
    // UTF-8 is where the stream starts from; it detects Unicode marks by default, so a file with a
    // UTF-16 or UTF-32 mark is still read in that encoding.
    stream.setEncoding(QStringConverter::Utf8);
    // The expected text is computed and not written in the rows, so the stream's own handling of
    // broken input is the measure.
    const QString expected = stream.readAll();

    FileSystemTemplateLoader loader;
    loader.setTemplateDirs({d});
    const Template t = loader.loadByName(QStringLiteral("t.html"), m_engine.data());
    QVERIFY(t);
    QCOMPARE(render(t), expected);
}

void TestLoaders::mediaUri()
{
    const QString d = m_tmp->filePath(QStringLiteral("srv"));
    writeFile(d + QStringLiteral("/default/css/site.css"), "body {}");
    FileSystemTemplateLoader loader;
    // The first directory does not exist and has to be passed over.
    loader.setTemplateDirs({m_tmp->filePath(QStringLiteral("none")), d});
    loader.setTheme(QStringLiteral("default"));
    QCOMPARE(loader.getMediaUri(QStringLiteral("css/site.css")),
             std::make_pair(QFileInfo(d).absoluteFilePath() + QStringLiteral("/default/"), QStringLiteral("css/site.css")));
    // A file that is nowhere gives a pair of empty strings, which is how a caller recognises it.
    QCOMPARE(loader.getMediaUri(QStringLiteral("css/none.css")), std::make_pair(QString(), QString()));
    // Names that path cleaning shortens: the pair still joins to the file's path.
    const QString site = QFileInfo(d + QStringLiteral("/default/css/site.css")).canonicalFilePath();
    // Three spellings of one file. Each has a different length than the cleaned path, so the first
    // half cannot be found by cutting the name's length off that path.
    for (const QString &name : {QStringLiteral("css/../css/site.css"), QStringLiteral("./css/site.css"),
                                QStringLiteral("css//site.css")}) {
        const auto uri = loader.getMediaUri(name);
        QCOMPARE(uri.second, name);
        QCOMPARE(QFileInfo(uri.first + uri.second).canonicalFilePath(), site);
    }
}

void TestLoaders::catalogsFollowThemeAndDirectories()
{
    auto localizer = QSharedPointer<RecordingLocalizer>::create();
    {
        // The inner block ends the loader's life before the last check, which looks at what its
        // destructor requests.
        FileSystemTemplateLoader loader(localizer);
        loader.setTemplateDirs({QStringLiteral("/a"), QStringLiteral("/b")});
        // One catalog is loaded per directory. There is no theme yet, so the path ends in a slash
        // and the catalog name is empty.
        QCOMPARE(localizer->calls, QStringList({QStringLiteral("load /a/ "), QStringLiteral("load /b/ ")}));
        localizer->calls.clear();

        loader.setTheme(QStringLiteral("blue"));
        // The unloads come first and still use the old, empty name, one for each directory; after
        // them the catalogs of the new theme are loaded.
        QCOMPARE(localizer->calls, QStringList({QStringLiteral("unload "), QStringLiteral("unload "),
                                                QStringLiteral("load /a/blue blue"),
                                                QStringLiteral("load /b/blue blue")}));
        localizer->calls.clear();

        loader.setTemplateDirs({QStringLiteral("/c")});
        // Both old directories are unloaded although the new list has only one, so loads and
        // unloads stay balanced.
        QCOMPARE(localizer->calls, QStringList({QStringLiteral("unload blue"), QStringLiteral("unload blue"),
                                                QStringLiteral("load /c/blue blue")}));
        localizer->calls.clear();
    }
    // The destructor releases the one catalog that was still loaded.
    QCOMPARE(localizer->calls, QStringList({QStringLiteral("unload blue")}));
}

void TestLoaders::nullLocalizerHasNoSideEffects()
{
    // The pointer is passed explicitly and is null. Changing directories and theme, which asks a
    // localizer for catalogs in the test above, has to work without one.
    FileSystemTemplateLoader loader{QSharedPointer<AbstractLocalizer>()};
    loader.setTemplateDirs({m_tmp->path()});
    loader.setTheme(QStringLiteral("x"));
    QCOMPARE(loader.themeName(), QStringLiteral("x"));
}

void TestLoaders::inMemoryLoader()
{
    InMemoryTemplateLoader loader;
    QVERIFY(!loader.canLoadTemplate(QStringLiteral("a")));
    loader.setTemplate(QStringLiteral("a"), QStringLiteral("first"));
    // A second text under the same name replaces the first.
    loader.setTemplate(QStringLiteral("a"), QStringLiteral("second"));
    QVERIFY(loader.canLoadTemplate(QStringLiteral("a")));
    const Template t = loader.loadByName(QStringLiteral("a"), m_engine.data());
    QCOMPARE(t->objectName(), QStringLiteral("a"));
    QCOMPARE(render(t), QStringLiteral("second"));
    QCOMPARE(loader.getMediaUri(QStringLiteral("a")), std::make_pair(QString(), QString()));

    try {
        loader.loadByName(QStringLiteral("nope"), m_engine.data());
        // Reached only if the call above did not throw.
        QFAIL("expected an exception");
    } catch (const Exception &e) {
        // Asked directly, this loader throws for an unknown name where the file-system loader
        // returns null.
        QCOMPARE(e.errorCode(), TagSyntaxError);
        QCOMPARE(e.message(), QStringLiteral("Couldn't load template nope. Template does not exist."));
    }

    // Through the engine, which asks canLoadTemplate first, nothing is thrown.
    m_engine->addTemplateLoader(QSharedPointer<InMemoryTemplateLoader>::create());
    const Template missing = m_engine->loadByName(QStringLiteral("nope"));
    // The engine answers with a template that carries the error, so the pointer may be used
    // without a null check.
    QCOMPARE(missing->error(), TagSyntaxError);
}

void TestLoaders::cachingDecorator()
{
    auto memory = QSharedPointer<InMemoryTemplateLoader>::create();
    memory->setTemplate(QStringLiteral("a"), QStringLiteral("A"));
    // Placed between the cache and the memory loader, so its count rises only when the cache does
    // not answer by itself.
    auto counting = QSharedPointer<CountingLoader>::create(memory);
    CachingLoaderDecorator cache(counting);
    QCOMPARE(cache.size(), 0);
    QVERIFY(cache.isEmpty());

    const Template first = cache.loadByName(QStringLiteral("a"), m_engine.data());
    const Template second = cache.loadByName(QStringLiteral("a"), m_engine.data());
    QVERIFY(first);
    // Both calls return the same template object and not merely an equal one.
    QCOMPARE(first.data(), second.data());
    QCOMPARE(counting->loads, 1);

    // A null answer is cached as well. (The in-memory loader throws for an
    // unknown name, so ask the file-system loader through a second cache.)
    auto files = QSharedPointer<CountingLoader>::create(QSharedPointer<FileSystemTemplateLoader>::create());
    // The file-system loader inside has no directories, so it returns null for any name.
    CachingLoaderDecorator fileCache(files);
    QVERIFY(!fileCache.loadByName(QStringLiteral("none"), m_engine.data()));
    QVERIFY(!fileCache.loadByName(QStringLiteral("none"), m_engine.data()));
    QCOMPARE(files->loads, 1);
    // The null answer takes up an entry like a template does.
    QCOMPARE(fileCache.size(), 1);

    QVERIFY(cache.canLoadTemplate(QStringLiteral("a")));
    QVERIFY(!cache.canLoadTemplate(QStringLiteral("b")));
    QCOMPARE(cache.getMediaUri(QStringLiteral("a")), std::make_pair(QString(), QString()));

    cache.clear();
    QVERIFY(cache.isEmpty());
    QCOMPARE(render(first), QStringLiteral("A")); // handles given out stay valid
    const Template third = cache.loadByName(QStringLiteral("a"), m_engine.data());
    QCOMPARE(counting->loads, 2);
    // The first template is still held, so its address cannot have been used again, and a
    // different address proves a new object.
    QVERIFY(third.data() != first.data());
}

void TestLoaders::cachingDecoratorReadsOnce()
{
    const QString d = m_tmp->filePath(QStringLiteral("d"));
    writeFile(d + QStringLiteral("/page.html"), "page");
    auto files = QSharedPointer<FileSystemTemplateLoader>::create();
    files->setTemplateDirs({d});
    auto counting = QSharedPointer<CountingLoader>::create(files);
    // The engine asks the cache, the cache asks the counter, and the counter asks the file-system
    // loader.
    m_engine->addTemplateLoader(QSharedPointer<CachingLoaderDecorator>::create(counting));

    const Template a = m_engine->loadByName(QStringLiteral("page.html"));
    // Changing the file shows that the second load does not read it again.
    writeFile(d + QStringLiteral("/page.html"), "changed");
    const Template b = m_engine->loadByName(QStringLiteral("page.html"));
    QCOMPARE(counting->loads, 1);
    QCOMPARE(a.data(), b.data());
    // The old text, since this cache does not watch its files unless told to.
    QCOMPARE(render(b), QStringLiteral("page"));
}

void TestLoaders::autoReload()
{
    Engine engine; // with the loader tags
    // The libraries are loaded before the files are written, so that the first checks come well within a tick.
    QCOMPARE(engine.newTemplate(QStringLiteral("{% if 1 %}{% endif %}"), QStringLiteral("warm"))->error(), NoError);
    const QString d = m_tmp->filePath(QStringLiteral("d"));
    const QString base = d + QStringLiteral("/base.html");
    const QString page = d + QStringLiteral("/page.html");
    const QString part = d + QStringLiteral("/part.html");
    writeFile(base, "[{% block b %}base{% endblock %}]");
    // Rendering the page involves three files: the page, the base it extends and the part its
    // block includes.
    writeFile(page, "{% extends 'base.html' %}{% block b %}{% include 'part.html' %}{% endblock %}");
    writeFile(part, "part");

    auto files = QSharedPointer<FileSystemTemplateLoader>::create();
    files->setTemplateDirs({d});
    auto counting = QSharedPointer<CountingLoader>::create(files);
    auto cache = QSharedPointer<CachingLoaderDecorator>::create(counting);
    QVERIFY(!cache->autoReload());
    // Has to be switched on; the check before shows that a new cache does not reload.
    cache->setAutoReload(true);
    QVERIFY(cache->autoReload());
    engine.addTemplateLoader(cache);
    // As an application does: by name before each render.
    const auto renderPage = [&engine] {
        const Template t = engine.loadByName(QStringLiteral("page.html"));
        Context c;
        const QString out = t->render(&c);
        // An error is appended after a bar, so one comparison covers both the output and the
        // message.
        return t->error() == NoError ? out : out + QLatin1Char('|') + t->errorString();
    };

    QCOMPARE(renderPage(), QStringLiteral("[part]"));
    // One load each for the page, the base and the part.
    QCOMPARE(counting->loads, 3);
    // A file written within the last tick of the file system's clock could change again without its stamp
    // changing: it is read again at every check until it is older.
    QCOMPARE(renderPage(), QStringLiteral("[part]"));
    // All three files are still too young to be relied on, so the second render loads them again:
    // 3 + 3 = 6.
    QCOMPARE(counting->loads, 6);
    // Lets the files grow older than the tick of the file system's clock.
    QTest::qSleep(2100);
    renderPage();
    // The render just before may have read the files once more, so the count is taken after it and
    // serves as the base for the checks below.
    const int settled = counting->loads;
    QCOMPARE(renderPage(), QStringLiteral("[part]"));
    QCOMPARE(counting->loads, settled);

    // Same size and modification time set back: the change time still tells. Only the changed file is read.
    const QDateTime modified = QFileInfo(base).lastModified();
    // Only the brackets differ, one character for one, so the size stays the same.
    writeFile(base, "<{% block b %}base{% endblock %}>");
    {
        // Opened for reading and writing, which keeps the content, as setting the time needs an
        // open file.
        QFile f(base);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    QCOMPARE(renderPage(), QStringLiteral("<part>"));
    // One more load than before, for the base; the page and the part still come from the cache.
    QCOMPARE(counting->loads, settled + 1);

    // Replaced by a rename, as editors save.
    writeFile(part + QStringLiteral(".new"), "PART");
    // The system call replaces an existing file in one step, whereas QFile::rename() refuses to
    // overwrite.
    QVERIFY(::rename(QFile::encodeName(part + QStringLiteral(".new")).constData(), QFile::encodeName(part).constData())
            == 0);
    QCOMPARE(renderPage(), QStringLiteral("<PART>"));

    // Removed, the include fails; put back, it is found again.
    QVERIFY(QFile::remove(part));
    // The output stops where the include failed, so only the opening bracket of the base remains.
    // The rest is the error appended by renderPage.
    QCOMPARE(renderPage(), QStringLiteral("<|'include' could not load 'part.html': Template not found, part.html"));
    writeFile(part, "back");
    // The failed lookup must not stick: once the file is back, the next render finds it.
    QCOMPARE(renderPage(), QStringLiteral("<back>"));

    QStringList watched = cache->fileNames();
    // Sorted so that the comparison does not depend on the order in which the cache lists its
    // files.
    watched.sort();
    QCOMPARE(watched, (QStringList{base, page, part}));

    // Off again, the cache is served as it stands.
    cache->setAutoReload(false);
    // The file does change here, and the unchanged output below shows that it is no longer
    // checked.
    writeFile(part, "unseen");
    QCOMPARE(renderPage(), QStringLiteral("<back>"));
}

// Needs no display, as it runs on a QCoreApplication. The moc file is included after it because
// the class is defined in this source file.
QTEST_GUILESS_MAIN(TestLoaders)

#include "tst_loaders.moc"
