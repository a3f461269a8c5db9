#pragma once

#include "db_browse_clock.h"
#include "db_browse_tree.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// Drives a db_browse as its owner would (collect the sockets, wait, process)
// and records every node report as a copy, since removed nodes are freed.
class BrowseRig
{
public:
    struct Report {
        uint32_t kind;
        db_browse_change change;
        std::string name;
        uint32_t flags;
    };

    explicit BrowseRig(uint32_t types = DB_BROWSE_TYPES_DANTE_BROWSER)
    {
        m_newResult = aud_env_setup(&m_env);
        if (m_newResult == AUD_SUCCESS)
            m_newResult = db_browse_new(m_env, types, &m_browse);
        if (m_browse) {
            db_browse_set_context(m_browse, this);
            db_browse_set_node_changed_callback(m_browse, &BrowseRig::OnNode);
            db_browse_set_sockets_changed_callback(m_browse, &BrowseRig::OnSockets);
            db_browse_set_network_changed_callback(m_browse, &BrowseRig::OnNetwork);
        }
    }
    ~BrowseRig()
    {
        db_browse_delete(m_browse);
        aud_env_release(m_env);
    }
    BrowseRig(const BrowseRig &) = delete;
    BrowseRig &operator=(const BrowseRig &) = delete;

    aud_error NewResult() const { return m_newResult; }
    db_browse *Browse() const { return m_browse; }
    db_browse_tree *Tree() const { return db_browse_get_tree(m_browse); }
    const db_browse_node *Node(const char *name) const { return db_browse_tree_find(Tree(), name); }

    aud_error Start(const db_browse_config *config = nullptr)
    {
        db_browse_config defaults;
        db_browse_config_init(&defaults);
        return db_browse_start_config(m_browse, config ? config : &defaults);
    }

    // One pass: the ready sockets after a wait of at most waitMs, then
    // db_browse_process (also with nothing ready, to run the time-outs).
    aud_error Pass(int waitMs, aud_timeval *next = nullptr, uint32_t *readyOut = nullptr)
    {
        aud_socket_set set;
        aud_socket_set_clear(&set);
        const aud_error got = db_browse_get_sockets(m_browse, &set);
        if (got != AUD_SUCCESS)
            return got;
        const aud_timeval timeout = {uint32_t(waitMs / 1000), uint32_t(waitMs % 1000) * 1000};
        uint32_t ready = 0;
        aud_socket_set_wait(&set, &timeout, &ready);
        if (ready == 0)
            aud_socket_set_clear(&set);
        if (readyOut)
            *readyOut = ready;
        return db_browse_process(m_browse, &set, next);
    }

    // Passes until done() holds or timeoutMs ran out; the first failing pass
    // ends it too (its result is kept in LastResult()).
    bool PumpUntil(const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            m_last = Pass(50);
            if (m_last != AUD_SUCCESS)
                return done();
        }
        return true;
    }
    // Passes until no socket is ready any more: every reply waiting now is
    // handled (one per reference and pass, as the library reads them).
    void Drain()
    {
        for (int i = 0; i < 1000; ++i) {
            uint32_t ready = 0;
            m_last = Pass(0, nullptr, &ready);
            if (ready == 0 || m_last != AUD_SUCCESS)
                return;
        }
    }
    aud_error LastResult() const { return m_last; }

    std::vector<Report> reports;
    int socketsChanged = 0;
    int networkChanged = 0;

    int Count(uint32_t kind, db_browse_change change, const std::string &name = std::string()) const
    {
        int n = 0;
        for (const Report &r : reports)
            n += r.kind == kind && r.change == change && (name.empty() || r.name == name);
        return n;
    }

private:
    static BrowseRig *Self(db_browse *browse) { return static_cast<BrowseRig *>(db_browse_get_context(browse)); }
    static void OnNode(db_browse *browse, const db_browse_node_event *event, db_browse_change change)
    {
        Report report{event->kind, change, std::string(), 0};
        if (event->kind == DB_BROWSE_NODE_DEVICE) {
            auto *node = static_cast<const db_browse_node *>(event->node);
            report.name = db_browse_node_get_name(node);
            report.flags = db_browse_node_get_flags(node);
        } else if (event->kind == DB_BROWSE_NODE_CHANNEL) {
            auto *channel = static_cast<const db_browse_channel *>(event->node);
            report.name = channel->name;
            report.flags = channel->flags;
        } else if (event->kind == DB_BROWSE_NODE_CHANNEL_NAME) {
            auto *entry = static_cast<const db_browse_channel_name *>(event->node);
            report.name = entry->name;
            report.flags = entry->flags;
        }
        Self(browse)->reports.push_back(report);
    }
    static void OnSockets(db_browse *browse) { ++Self(browse)->socketsChanged; }
    static void OnNetwork(db_browse *browse) { ++Self(browse)->networkChanged; }

    aud_env *m_env = nullptr;
    db_browse *m_browse = nullptr;
    aud_error m_newResult = AUD_SUCCESS;
    aud_error m_last = AUD_SUCCESS;
};

// Bytes as text for QCOMPARE.
inline QString Hex(const uint8_t *bytes, int n) { return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), n).toHex()); }
