/*
 * Posts a desktop notification over the session D-Bus when a conversion finishes and, when the
 * person clicks it, passes the written files to the FolderShower callback. Notify subscribes once
 * to the server's ActionInvoked and NotificationClosed signals and sends the Notify call without
 * waiting. It then records the written paths in m_shown under the id the server answers with.
 * OnActionInvoked looks that id up, removes it and calls the shower, while OnClosed only drops the
 * entry; a notification with no written files carries no action and is never recorded.
 */
#include "ui/DoneNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kShowAction = QStringLiteral("show-folder");
const QString kDefaultAction = QStringLiteral("default"); // a click on the notification

} // namespace

DoneNotification::DoneNotification(FolderShower shower, QObject* parent)
    : QObject(parent)
    , m_shower(std::move(shower))
{ }

DoneNotification::~DoneNotification() = default;

QString DoneNotification::Summary(int converted, bool gifs)
{
    // Singular and plural texts are picked by count, so 3 with gifs set gives "3 GIFs done" and 1
    // without it gives "1 file done".
    if (gifs)
        return converted == 1 ? tr("1 GIF done") : tr("%1 GIFs done").arg(converted);
    return converted == 1 ? tr("1 file done") : tr("%1 files done").arg(converted);
}

void DoneNotification::Notify(
    int converted, int failed, bool gifs, const QString& folder, const QStringList& written)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing only once per object keeps a single signal from reaching each slot more than
    // once.
    if (!m_listening) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
            SLOT(OnActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
            SLOT(OnClosed(uint, uint)));
        m_listening = true;
    }
    QString body = folder.toHtmlEscaped(); // servers may read the body as markup
    if (failed > 0)
        body += QStringLiteral("\n") + (failed == 1 ? tr("1 failed") : tr("%1 failed").arg(failed));
    QStringList actions;
    // Actions go as key and label pairs; both the click and the button map to the same label and
    // the same handling.
    if (!written.isEmpty())
        actions << kDefaultAction << tr("Show Folder") << kShowAction << tr("Show Folder");
    // The installed menu entry and icon are named by the program's id: the desktop finds
    // its icon and name through them.
    const QString id = QStringLiteral("net.tellurvane.Sablewick");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), id);
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Arguments follow the Notify signature: app name, replaces-id 0 for a new notification, icon,
    // summary, body, actions, hints, and an expiry of -1 for the server's own timeout.
    call << QStringLiteral("Sablewick") << uint(0) << id << Summary(converted, gifs) << body
         << actions << hints << int(-1);
    // Never waits: the answer, if one comes, says which id the action will carry.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, written](QDBusPendingCallWatcher* w) {
            // The list is captured by value for this late reply; an action that arrives before the
            // reply finds no entry in m_shown and is ignored.
            const QDBusPendingReply<uint> reply = *w;
            if (!reply.isError() && !written.isEmpty())
                m_shown[reply.value()] = written;
            w->deleteLater();
        });
}

void DoneNotification::OnActionInvoked(uint id, const QString& action)
{
    const auto it = m_shown.find(id);
    // The signals are broadcast for every client's notifications, so ids not recorded here and
    // unknown action keys are ignored.
    if (it == m_shown.end() || (action != kShowAction && action != kDefaultAction))
        return;
    // The list is copied before erase, which invalidates the iterator, so each entry opens its
    // folder at most once.
    const QStringList paths = it->second;
    m_shown.erase(it);
    if (m_shower)
        m_shower(paths);
}

void DoneNotification::OnClosed(uint id, uint)
{
    // Erasing by key makes an unknown id, or one already acted on, a no-op.
    m_shown.erase(id);
}
