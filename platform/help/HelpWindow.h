#pragma once

#include <QHash>
#include <QTextBrowser>
#include <QWidget>

#include <memory>

#include "platform/PlatformExport.h"
#include "platform/help/ChmFile.h"

class QAction;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {

// A text browser whose pages, style sheets and pictures come from a compiled
// help file: URLs of the scheme "chm" name objects inside it ("chm:/a.html").
class JOTLET_PLATFORM_API HelpBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    // The file to read from; not owned, may be null (every page is then empty).
    void SetFile(const ChmFile* file) { m_file = file; }

    QVariant loadResource(int type, const QUrl& name) override;

  private:
    const ChmFile* m_file = nullptr;
};

// The help viewer: the contents and index of one compiled help file beside
// the page shown, with Back, Forward and Home (the default topic). Links to
// other pages of the file open in the viewer; web addresses go to the
// desktop's browser through the shell service.
class JOTLET_PLATFORM_API HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Opens `chmPath` and shows its default topic (or its first page when it
    // names none). Returns false and sets `error` (may be null) when the file
    // cannot be read; the window then keeps what it showed before.
    bool OpenFile(const QString& chmPath, QString* error);

    // Shows `topic`, an object path with an optional "#anchor"; an empty topic
    // shows the default topic. A topic the file does not hold shows a page
    // that says so; returns false then.
    bool ShowTopic(const QString& topic);

    // The object path of the page shown ("/index.html"), empty before a file
    // is opened.
    QString CurrentTopic() const;
    // The default topic of the open file, or its first page.
    QString HomeTopic() const;

    const ChmFile* File() const { return m_file.get(); }
    HelpBrowser* Browser() const { return m_browser; }
    QTreeWidget* ContentsTree() const { return m_contents; }
    QListWidget* IndexList() const { return m_index; }

  private:
    void FillContents();
    void FillIndex();
    void OnAnchorClicked(const QUrl& link);
    void OnSourceChanged(const QUrl& source);
    void OnContentsItem(QTreeWidgetItem* item);
    void OnIndexItem(QListWidgetItem* item);

    std::unique_ptr<ChmFile> m_file;
    HelpBrowser* m_browser = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_contents = nullptr;
    QListWidget* m_index = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QHash<QString, QTreeWidgetItem*> m_itemsByTopic;
};

// The URL under which the help browser shows the object `objectPath`.
JOTLET_PLATFORM_API QUrl HelpTopicUrl(const QString& objectPath);

}  // namespace platform
