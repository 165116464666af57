#include "platform/help/ChmFile.h"

#include <chm_lib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace platform {

struct ChmFile::Handle {
    chmFile* file = nullptr;
    ~Handle() {
        if (file != nullptr) {
            chm_close(file);
        }
    }
};

namespace {

QString ObjectPath(const QString& path) {
    if (path.startsWith(u'/')) {
        return path;
    }
    return QLatin1Char('/') + path;
}

// Texts in the file's own records are NUL-terminated byte strings, UTF-8 when
// chmcmd wrote them and a Windows code page in older files.
QString RecordText(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf('\0');
    const QByteArray text = end < 0 ? bytes : bytes.left(end);
    const QString utf8 = QString::fromUtf8(text);
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(text) : utf8;
}

int RetrieveWholeObject(chmFile* file, chmUnitInfo* unit, void*) {
    if (unit->length == 0 || unit->length > static_cast<LONGUINT64>(ChmFile::MaxObjectSize)) {
        return CHM_ENUMERATOR_CONTINUE;
    }
    static unsigned char buffer[64 * 1024];
    for (LONGUINT64 at = 0; at < unit->length;) {
        const LONGINT64 chunk =
            static_cast<LONGINT64>(std::min<LONGUINT64>(sizeof buffer, unit->length - at));
        const LONGINT64 got = chm_retrieve_object(file, unit, buffer, at, chunk);
        if (got <= 0) {
            break;
        }
        at += static_cast<LONGUINT64>(got);
    }
    return CHM_ENUMERATOR_CONTINUE;
}

// libchm trusts the sizes and counts a file declares: a damaged file can make
// it divide by zero or read out of bounds, which would take the whole host
// (and its unsaved drawings) down with it, or keep it busy for minutes. So a
// child process opens the file first and reads every object of it; only a
// file the child survives within `limit` is opened here. The child does
// nothing but libchm's reads and _exit, which is safe after fork in a
// threaded program with glibc's fork-aware malloc.
enum class ProbeResult { Survived, Failed, TooSlow };

ProbeResult ProbeInChildProcess(const QByteArray& path, std::chrono::milliseconds limit) {
    const pid_t child = fork();
    if (child < 0) {
        return ProbeResult::Survived;  // No probe possible; open it as before.
    }
    if (child == 0) {
        // What the child's crash would print (a sanitizer's report) is not
        // the user's business: its exit status says all.
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDERR_FILENO);
            dup2(devNull, STDOUT_FILENO);
        }
        // Ends the child even when its parent is gone and cannot kill it.
        alarm(static_cast<unsigned>(limit.count() / 1000 + 2));
        chmFile* file = chm_open(path.constData());
        if (file == nullptr) {
            _exit(2);
        }
        chm_enumerate(file, CHM_ENUMERATE_ALL, RetrieveWholeObject, nullptr);
        chm_close(file);
        _exit(0);
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    int status = 0;
    for (;;) {
        // The deadline first: a child that has not answered by then counts
        // as too slow even when it ends in the same moment.
        if (Clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return ProbeResult::TooSlow;
        }
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ProbeResult::Survived
                                                                 : ProbeResult::Failed;
        }
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            // Someone else reaped the child (a SIGCHLD handler of the host):
            // nothing is known, and the file is opened as without a probe.
            return errno == ECHILD ? ProbeResult::Survived : ProbeResult::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

ChmFile::ChmFile(QString path, std::unique_ptr<Handle> handle)
    : m_path(std::move(path)), m_handle(std::move(handle)) {}

ChmFile::~ChmFile() = default;

std::unique_ptr<ChmFile> ChmFile::Open(const QString& path, QString* error,
                                       std::chrono::milliseconds probeLimit) {
    auto fail = [&](const QString& why) -> std::unique_ptr<ChmFile> {
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    const QFileInfo info(path);
    if (!info.exists()) {
        return fail(QStringLiteral("The file does not exist."));
    }
    if (!info.isFile() || !info.isReadable()) {
        return fail(QStringLiteral("The file cannot be read."));
    }
    // libchm gives no reason on failure; a file without the signature is the
    // common case and gets its own message.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly) || probe.read(4) != QByteArrayLiteral("ITSF")) {
        return fail(QStringLiteral("The file is not a compiled help file."));
    }
    probe.close();
    const QByteArray nativePath = QFile::encodeName(path);
    switch (ProbeInChildProcess(nativePath, probeLimit)) {
        case ProbeResult::Survived:
            break;
        case ProbeResult::Failed:
            return fail(QStringLiteral("The compiled help file is damaged."));
        case ProbeResult::TooSlow:
            return fail(
                QStringLiteral("The compiled help file is damaged: reading it takes too long."));
    }
    auto handle = std::make_unique<Handle>();
    handle->file = chm_open(nativePath.constData());
    if (handle->file == nullptr) {
        return fail(QStringLiteral("The compiled help file is damaged."));
    }
    std::unique_ptr<ChmFile> chm(new ChmFile(info.absoluteFilePath(), std::move(handle)));
    chm->ReadSystemRecords();
    return chm;
}

bool ChmFile::Contains(const QString& objectPath) const {
    chmUnitInfo unit{};
    const QByteArray name = ObjectPath(objectPath).toUtf8();
    return chm_resolve_object(m_handle->file, name.constData(), &unit) == CHM_RESOLVE_SUCCESS;
}

std::optional<QByteArray> ChmFile::Read(const QString& objectPath) const {
    chmUnitInfo unit{};
    const QByteArray name = ObjectPath(objectPath).toUtf8();
    if (chm_resolve_object(m_handle->file, name.constData(), &unit) != CHM_RESOLVE_SUCCESS) {
        return std::nullopt;
    }
    if (unit.length > static_cast<LONGUINT64>(MaxObjectSize)) {
        return std::nullopt;
    }
    QByteArray bytes(static_cast<qsizetype>(unit.length), Qt::Uninitialized);
    if (unit.length == 0) {
        return bytes;
    }
    const LONGINT64 got =
        chm_retrieve_object(m_handle->file, &unit, reinterpret_cast<unsigned char*>(bytes.data()),
                            0, static_cast<LONGINT64>(unit.length));
    if (got != static_cast<LONGINT64>(unit.length)) {
        return std::nullopt;
    }
    return bytes;
}

namespace {

struct EnumerateContext {
    QString suffix;
    std::vector<QString>* found;
};

int CollectObject(chmFile*, chmUnitInfo* unit, void* context) {
    auto* ctx = static_cast<EnumerateContext*>(context);
    const QString path = QString::fromUtf8(unit->path);
    if (path.endsWith(ctx->suffix, Qt::CaseInsensitive)) {
        ctx->found->push_back(path);
    }
    return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

std::vector<QString> ChmFile::ObjectsEndingWith(const QString& suffix) const {
    std::vector<QString> found;
    EnumerateContext context{suffix, &found};
    chm_enumerate(m_handle->file, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectObject,
                  &context);
    return found;
}

// The #SYSTEM object: a 32-bit version, then records of a 16-bit code, a
// 16-bit length and that many bytes. Code 0 names the contents file, 1 the
// index file, 2 the default topic, 3 the title.
void ChmFile::ReadSystemRecords() {
    const std::optional<QByteArray> system = Read(QStringLiteral("/#SYSTEM"));
    if (system) {
        const auto* data = reinterpret_cast<const unsigned char*>(system->constData());
        const qsizetype size = system->size();
        qsizetype at = 4;
        while (at + 4 <= size) {
            const int code = data[at] | (data[at + 1] << 8);
            const qsizetype length = data[at + 2] | (data[at + 3] << 8);
            at += 4;
            if (at + length > size) {
                break;
            }
            const QString text = RecordText(system->mid(at, length));
            switch (code) {
                case 0:
                    m_contentsFile = text.isEmpty() ? text : ObjectPath(text);
                    break;
                case 1:
                    m_indexFile = text.isEmpty() ? text : ObjectPath(text);
                    break;
                case 2:
                    m_defaultTopic = text.isEmpty() ? text : ObjectPath(text);
                    break;
                case 3:
                    m_title = text;
                    break;
                default:
                    break;
            }
            at += length;
        }
    }
    // Files that do not record their contents or index file still carry one.
    if (m_contentsFile.isEmpty()) {
        const std::vector<QString> hhc = ObjectsEndingWith(QStringLiteral(".hhc"));
        if (!hhc.empty()) {
            m_contentsFile = hhc.front();
        }
    }
    if (m_indexFile.isEmpty()) {
        const std::vector<QString> hhk = ObjectsEndingWith(QStringLiteral(".hhk"));
        if (!hhk.empty()) {
            m_indexFile = hhk.front();
        }
    }
}

namespace {

// The character references a site map uses: the named ones of plain HTML and
// numeric ones. Anything else stays as written.
QString DecodeEntities(const QString& text) {
    if (!text.contains(u'&')) {
        return text;
    }
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]+);"));
    QString out;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        QString replacement;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else if (name == QLatin1String("amp")) {
            replacement = QStringLiteral("&");
        } else if (name == QLatin1String("lt")) {
            replacement = QStringLiteral("<");
        } else if (name == QLatin1String("gt")) {
            replacement = QStringLiteral(">");
        } else if (name == QLatin1String("quot")) {
            replacement = QStringLiteral("\"");
        } else if (name == QLatin1String("apos")) {
            replacement = QStringLiteral("'");
        } else if (name == QLatin1String("nbsp")) {
            replacement = QString(QChar(0xA0));
        }
        if (replacement.isEmpty()) {
            continue;
        }
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += replacement;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString Attribute(const QString& attributes, const QString& name) {
    static QRegularExpression attribute(QStringLiteral(
        "([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"));
    auto it = attribute.globalMatch(attributes);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).compare(name, Qt::CaseInsensitive) == 0) {
            for (int group = 2; group <= 4; ++group) {
                if (m.capturedStart(group) >= 0) {
                    return DecodeEntities(m.captured(group));
                }
            }
        }
    }
    return {};
}

}  // namespace

std::vector<HelpTopicEntry> ParseSiteMap(const QByteArray& html) {
    constexpr std::size_t kMaxDepth = 64;
    std::vector<HelpTopicEntry> root;
    // The lists being filled, outermost first; entries of the innermost list
    // are the only ones added to, so the pointers to the outer lists stay valid.
    std::vector<std::vector<HelpTopicEntry>*> lists{&root};
    int openLists = 0;
    bool inSiteMapObject = false;
    HelpTopicEntry entry;

    const QString text = RecordText(html + '\0');
    static QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*([A-Za-z]+)([^>]*)>"));
    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const QString attributes = m.captured(3);
        if (name == QLatin1String("ul")) {
            if (!closing) {
                ++openLists;
                // The outermost list holds the top entries; a nested one the
                // children of the entry just before it.
                if (openLists > 1 && !lists.back()->empty() && lists.size() < kMaxDepth) {
                    lists.push_back(&lists.back()->back().children);
                } else if (openLists > 1) {
                    lists.push_back(lists.back());
                }
            } else if (openLists > 0) {
                --openLists;
                if (lists.size() > 1) {
                    lists.pop_back();
                }
            }
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                inSiteMapObject =
                    Attribute(attributes, QStringLiteral("type"))
                        .compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
                entry = HelpTopicEntry{};
            } else if (inSiteMapObject) {
                inSiteMapObject = false;
                if (!entry.name.isEmpty() || !entry.local.isEmpty()) {
                    lists.back()->push_back(std::move(entry));
                }
                entry = HelpTopicEntry{};
            }
        } else if (name == QLatin1String("param") && inSiteMapObject) {
            const QString param = Attribute(attributes, QStringLiteral("name"));
            const QString value = Attribute(attributes, QStringLiteral("value"));
            if (param.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 &&
                entry.name.isEmpty()) {
                entry.name = value;
            } else if (param.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0 &&
                       entry.local.isEmpty() && !value.isEmpty()) {
                entry.local = value.contains(QLatin1String("://")) ? value : ObjectPath(value);
            }
        }
    }
    return root;
}

}  // namespace platform
