/*
 * Shows the pages of one compiled help file beside its contents tree and index list. Each way to a
 * page (Home, a tree or list item, a link) ends in setSource with a "chm:" URL; the browser then
 * calls loadResource, which reads the bytes from the open file. The sourceChanged signal leads
 * back to the tree, where the item of the new page is selected. OpenFile has to succeed before
 * there is a topic to show, and the browser holds a plain pointer to the file that the window
 * owns, so the two are always changed together.
 */
#include "platform/help/HelpWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/shell/Shell.h"

namespace platform {
namespace {

// Items of the tree and of the list keep their object path here as the help file wrote it, perhaps
// with a "#anchor" or without a leading slash; HelpTopicUrl normalises it on use.
constexpr int kTopicRole = Qt::UserRole + 1;
const QString kScheme = QStringLiteral("chm");

// The object path a link inside a help file points at: "chm:/a.html", or the
// "ms-its:File.chm::/a.html" form that pages of other help systems use for
// their own file. Empty for a link that leaves the file.
QString ObjectPathOf(const QUrl& url) {
    // The path of a QUrl excludes the fragment: "chm:/a.html#b" gives "/a.html".
    if (url.scheme() == kScheme) {
        return url.path();
    }
    const QString text = url.toString();
    const qsizetype separator = text.indexOf(QLatin1String("::"));
    if (separator >= 0 &&
        (url.scheme().compare(QLatin1String("ms-its"), Qt::CaseInsensitive) == 0 ||
         url.scheme().compare(QLatin1String("mk"), Qt::CaseInsensitive) == 0)) {
        // For "ms-its:File.chm::/a.html#top" the text after the "::" is "/a.html#top", cut to
        // "/a.html". The file name before the separator is ignored, so the path is looked up in
        // the open file.
        QString path = text.mid(separator + 2);
        const qsizetype hash = path.indexOf(u'#');
        if (hash >= 0) {
            path.truncate(hash);
        }
        return path.startsWith(u'/') ? path : QLatin1Char('/') + path;
    }
    return {};
}

// The path can come from a link in a help page, so it is escaped before it goes into markup.
QString MissingPage(const QString& path) {
    return QStringLiteral(
               "<html><body><h1>Page not found</h1><p>The page %1 is not in this help "
               "file.</p></body></html>")
        .arg(path.toHtmlEscaped());
}

}  // namespace

// The anchor is split off first because setPath would encode a '#' as part of the path. "a.html#x"
// becomes path "/a.html" with fragment "x"; the leading slash gives each object one form of URL,
// against which relative links resolve.
QUrl HelpTopicUrl(const QString& objectPath) {
    QString path = objectPath;
    QString fragment;
    const qsizetype hash = path.indexOf(u'#');
    if (hash >= 0) {
        fragment = path.mid(hash + 1);
        path.truncate(hash);
    }
    QUrl url;
    url.setScheme(kScheme);
    url.setPath(path.startsWith(u'/') ? path : QLatin1Char('/') + path);
    if (!fragment.isEmpty()) {
        url.setFragment(fragment);
    }
    return url;
}

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    // With its own link handling off, the browser only emits anchorClicked, and
    // HelpWindow::OnAnchorClicked decides where a link may go.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// QTextBrowser calls this for the page itself and for the style sheets and pictures it names.
// Those names are mostly relative, so they are resolved against the page being shown.
QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    QUrl url = name;
    if (url.isRelative()) {
        url = source().resolved(name);
    }
    const QString path = ObjectPathOf(url);
    if (m_file == nullptr || path.isEmpty()) {
        return {};
    }
    std::optional<QByteArray> bytes = m_file->Read(path);
    if (!bytes) {
        // Only a missing page gets the substitute text; a missing picture or style sheet yields an
        // invalid variant, as HTML would make no sense there.
        if (type == QTextDocument::HtmlResource) {
            return MissingPage(path);
        }
        return {};
    }
    return *bytes;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Help"));
    resize(860, 600);

    auto* toolbar = new QToolBar(this);
    m_back =
        toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
    m_forward = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowForward),
                                   QStringLiteral("Forward"));
    QAction* home =
        toolbar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Home"));
    m_back->setShortcut(QKeySequence::Back);
    m_forward->setShortcut(QKeySequence::Forward);
    // No history exists yet; from here on the availability signals connected below switch both
    // actions.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_contents = new QTreeWidget;
    m_contents->setHeaderHidden(true);
    m_index = new QListWidget;
    m_tabs = new QTabWidget;
    m_tabs->addTab(m_contents, QStringLiteral("Contents"));
    m_tabs->addTab(m_index, QStringLiteral("Index"));

    m_browser = new HelpBrowser;
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({240, 620});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(splitter);

    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(home, &QAction::triggered, this, [this] { ShowTopic(QString()); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::OnAnchorClicked);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::OnSourceChanged);
    connect(m_contents, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { OnContentsItem(item); });
    connect(m_contents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { OnContentsItem(item); });
    connect(m_index, &QListWidget::itemActivated, this, &HelpWindow::OnIndexItem);
    connect(m_index, &QListWidget::itemClicked, this, &HelpWindow::OnIndexItem);
}

// Members are destroyed before the QWidget base deletes the child widgets, so the browser outlives
// m_file for a moment and must not keep its pointer.
HelpWindow::~HelpWindow() {
    // The browser reads from the file until it is gone.
    m_browser->SetFile(nullptr);
}

bool HelpWindow::OpenFile(const QString& chmPath, QString* error) {
    // Opened into a local, so that a failure leaves the members and the page shown untouched.
    std::unique_ptr<ChmFile> file = ChmFile::Open(chmPath, error);
    if (!file) {
        return false;
    }
    // The browser gets the new file before the assignment below destroys the old one. Moving the
    // unique_ptr does not move the object, so the pointer stays valid.
    m_browser->SetFile(file.get());
    m_file = std::move(file);
    m_browser->clearHistory();
    setWindowTitle(m_file->Title().isEmpty() ? QStringLiteral("Help") : m_file->Title());
    // The tree is filled before ShowTopic, because HomeTopic may search it and OnSourceChanged
    // looks pages up in m_itemsByTopic.
    FillContents();
    FillIndex();
    ShowTopic(QString());
    return true;
}

QString HelpWindow::HomeTopic() const {
    if (!m_file) {
        return {};
    }
    if (!m_file->DefaultTopic().isEmpty()) {
        return m_file->DefaultTopic();
    }
    // The iterator visits a parent before its children, so this finds the first entry in display
    // order that has a page; headings without one are passed over.
    for (QTreeWidgetItemIterator it(m_contents); *it != nullptr; ++it) {
        const QString topic = (*it)->data(0, kTopicRole).toString();
        if (!topic.isEmpty()) {
            return topic;
        }
    }
    const std::vector<QString> pages = m_file->ObjectsEndingWith(QStringLiteral(".html"));
    return pages.empty() ? QString() : pages.front();
}

bool HelpWindow::ShowTopic(const QString& topic) {
    if (!m_file) {
        return false;
    }
    const QString wanted = topic.isEmpty() ? HomeTopic() : topic;
    if (wanted.isEmpty()) {
        m_browser->setHtml(MissingPage(QStringLiteral("(default topic)")));
        return false;
    }
    const QUrl url = HelpTopicUrl(wanted);
    m_browser->setSource(url, QTextDocument::HtmlResource);
    // The page is requested either way, and loadResource supplies the "not found" text. The URL's
    // path has no fragment, so "a.html#x" is tested as "/a.html".
    return m_file->Contains(url.path());
}

QString HelpWindow::CurrentTopic() const {
    if (!m_file) {
        return {};
    }
    return ObjectPathOf(m_browser->source());
}

void HelpWindow::FillContents() {
    // Clearing the tree deletes its items, so the map of pointers to them has to be emptied along
    // with it.
    m_contents->clear();
    m_itemsByTopic.clear();
    if (m_file->ContentsFile().isEmpty()) {
        return;
    }
    const std::optional<QByteArray> hhc = m_file->Read(m_file->ContentsFile());
    if (!hhc) {
        return;
    }
    // The pending levels point into this vector and its nested children, so it must stay alive and
    // unchanged until the loop ends.
    const std::vector<HelpTopicEntry> entries = ParseSiteMap(*hhc);
    // Filled without recursion, one level after another, so that a deep
    // contents file cannot exhaust the stack.
    struct Pending {
        const std::vector<HelpTopicEntry>* entries;
        QTreeWidgetItem* parent;
    };
    std::vector<Pending> pending{{&entries, nullptr}};
    while (!pending.empty()) {
        // A copy, because the push_back below may reallocate the stack. Siblings are appended in
        // one pass, so the order in which levels are taken does not alter the tree.
        const Pending level = pending.back();
        pending.pop_back();
        for (const HelpTopicEntry& entry : *level.entries) {
            auto* item = level.parent != nullptr ? new QTreeWidgetItem(level.parent)
                                                 : new QTreeWidgetItem(m_contents);
            item->setText(0, entry.name.isEmpty() ? entry.local : entry.name);
            item->setData(0, kTopicRole, entry.local);
            if (!entry.local.isEmpty()) {
                // Keys are lower-case paths without fragment, the form OnSourceChanged looks up:
                // "A.html#x" is stored as "/a.html". If several entries name one page, the first
                // one reached here keeps the key.
                const QString key = HelpTopicUrl(entry.local).path().toLower();
                if (!m_itemsByTopic.contains(key)) {
                    m_itemsByTopic.insert(key, item);
                }
            }
            if (!entry.children.empty()) {
                pending.push_back({&entry.children, item});
            }
        }
    }
    m_contents->expandAll();
}

void HelpWindow::FillIndex() {
    m_index->clear();
    if (m_file->IndexFile().isEmpty()) {
        m_tabs->setTabVisible(1, false);
        return;
    }
    const std::optional<QByteArray> hhk = m_file->Read(m_file->IndexFile());
    if (!hhk) {
        m_tabs->setTabVisible(1, false);
        return;
    }
    std::vector<const HelpTopicEntry*> pending;
    const std::vector<HelpTopicEntry> entries = ParseSiteMap(*hhk);
    // Pushed backwards so that the stack yields file order. For A with children A1 and A2, then B,
    // the list reads A, A1, A2, B: a flat, depth-first sequence.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        pending.push_back(&*it);
    }
    while (!pending.empty()) {
        const HelpTopicEntry* entry = pending.back();
        pending.pop_back();
        auto* item = new QListWidgetItem(entry->name, m_index);
        item->setData(kTopicRole, entry->local);
        for (auto it = entry->children.rbegin(); it != entry->children.rend(); ++it) {
            pending.push_back(&*it);
        }
    }
    // Also brings the tab back after an earlier file without an index had hidden it.
    m_tabs->setTabVisible(1, m_index->count() > 0);
}

void HelpWindow::OnAnchorClicked(const QUrl& link) {
    const QUrl target = link.isRelative() ? m_browser->source().resolved(link) : link;
    const QString path = ObjectPathOf(target);
    if (!path.isEmpty()) {
        // Both link forms are turned into a "chm:" URL, so history and later relative links see
        // one scheme. ObjectPathOf drops the fragment, hence it is put back here.
        QUrl inside = HelpTopicUrl(path);
        if (target.hasFragment()) {
            inside.setFragment(target.fragment());
        }
        m_browser->setSource(inside, QTextDocument::HtmlResource);
        return;
    }
    // Only web addresses leave the viewer: a help file is outside input, and a
    // link of it must not hand a local file or another scheme to the desktop.
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto") || scheme == QLatin1String("ftp")) {
        Shell().Open(target.toString());
    }
}

void HelpWindow::OnSourceChanged(const QUrl& source) {
    // A page that the contents do not list leaves the previous selection in place.
    QTreeWidgetItem* item = m_itemsByTopic.value(ObjectPathOf(source).toLower(), nullptr);
    if (item != nullptr) {
        const QSignalBlocker blocker(m_contents);
        m_contents->setCurrentItem(item);
    }
}

void HelpWindow::OnContentsItem(QTreeWidgetItem* item) {
    const QString topic = item != nullptr ? item->data(0, kTopicRole).toString() : QString();
    // Click and activation both lead here, and one mouse action can raise both, so the page
    // already shown is not requested again. The text must match exactly: CurrentTopic has no
    // fragment, so "/a.html#x" is still shown while "/a.html" is open.
    if (!topic.isEmpty() && topic != CurrentTopic()) {
        ShowTopic(topic);
    }
}

void HelpWindow::OnIndexItem(QListWidgetItem* item) {
    const QString topic = item != nullptr ? item->data(kTopicRole).toString() : QString();
    if (!topic.isEmpty()) {
        ShowTopic(topic);
    }
}

}  // namespace platform
