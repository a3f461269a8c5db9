/* The resolved and lost handlers of the device kinds: each reads its kind's
 * TXT record and merges the instance into the tree, or takes the kind off a
 * node when its service goes away. A TXT fault drops the instance and leaves
 * the tree as it was, so every value is read before the tree is touched. */

#include "db_browse_private.h"
#include "db_browse_txt.h"

#include "aud_string.h"

#include <string.h>

/* A TXT value through the DNS-SD library's reader: NULL when the key is
 * absent or has no value. */
static const uint8_t *txt_value(const uint8_t *txt, uint16_t txt_length, const char *key, uint8_t *length)
{
    return dnssd_txt_get_value_ptr(txt_length, txt, key, length);
}

/* Tells a key that is present without a value from one that is absent; txt_value gives NULL for
   both. */
static aud_bool txt_has(const uint8_t *txt, uint16_t txt_length, const char *key)
{
    return dnssd_txt_contains_key(txt_length, txt, key) != 0;
}

/* An optional 8-byte identifier; zero when absent or not readable. */
static void read_identifier(const uint8_t *value, uint8_t length, uint8_t out[DB_BROWSE_ID_SIZE])
{
    /* Cleared first, so that an identifier missing from a new record replaces an older one in the
       node with zeros when it is merged. */
    memset(out, 0, DB_BROWSE_ID_SIZE);
    if (value)
        db_browse_txt_parse_identifier(value, length, out);
}

/* The node for a merge: found or inserted. 3 is a name the tree refuses. */
static aud_error merge_node(db_resolve *resolve, uint32_t bit, db_browse_node **node, aud_bool *created,
                            aud_bool *changed)
{
    db_browse *browse = resolve->browse;
    /* This may insert a node, so callers come here only after their last check of the record.
       *changed is assigned below rather than added to, so the merge has to come before the
       db_browse_copy_field calls. It is already true when the kind was not yet recorded on this
       network, even if every field then proves equal. */
    const aud_error error = db_browse_tree_get_node(&browse->tree, resolve->name, node, created);
    if (error != AUD_SUCCESS)
        return error;
    *changed = db_browse_set_network_bit((*node)->networks, &(*node)->flags, resolve->network, bit, true);
    return AUD_SUCCESS;
}

/* The device kinds of a node share one target_host, so the kind that resolved last decides it. The
   label goes through a zeroed buffer because the whole array is compared: stray bytes after the
   terminator would count as a change on a repeated, identical answer. */
static void merge_target(db_browse_node *node, const char *host_label, aud_bool *changed)
{
    char target[DB_BROWSE_NAME_SIZE] = {0};
    aud_strlcpy(target, host_label, sizeof target);
    db_browse_copy_field(node->target_host, target, sizeof target, changed);
}

/* Splits the record once and looks its keys up in the entries, where the other device handlers ask
   the DNS-SD library for each key. Only a record that cannot be split is refused; a missing or
   unreadable value leaves zeros and the device is still merged. */
aud_error db_browse_media_device_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                          uint16_t txt_length, const uint8_t *txt)
{
    (void)port_net;
    db_browse_txt_entry entries[DB_BROWSE_TXT_MAX_ENTRIES];
    unsigned count = 0;
    if (db_browse_txt_split(txt, txt_length, entries, &count) != AUD_SUCCESS) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: Resolve error: txt record of media device \"%s\" is malformed\n", __func__,
                 resolve->name);
        return AUD_ERR_INVALIDDATA;
    }
    db_browse_version arcp_vers = {0}, arcp_min = {0}, router_vers = {0};
    /* The array is compared and copied whole at the merge, so the bytes after the text have to be
       zero and not whatever was on the stack. */
    char router_info[DB_BROWSE_ROUTER_INFO_SIZE] = {0};
    uint8_t mf[DB_BROWSE_ID_SIZE], model[DB_BROWSE_ID_SIZE];
    const db_browse_txt_entry *e;
    /* A version that does not parse is cleared again, so that nothing the parser may have written
       before it gave up reaches the node. The two versions below are treated alike. */
    if ((e = db_browse_txt_find(entries, count, "arcp_vers")) != NULL &&
        !db_browse_txt_parse_version(e->value, e->value_length, &arcp_vers))
        memset(&arcp_vers, 0, sizeof arcp_vers);
    if ((e = db_browse_txt_find(entries, count, "arcp_min")) != NULL &&
        !db_browse_txt_parse_version(e->value, e->value_length, &arcp_min))
        memset(&arcp_min, 0, sizeof arcp_min);
    if ((e = db_browse_txt_find(entries, count, "router_vers")) != NULL &&
        !db_browse_txt_parse_version(e->value, e->value_length, &router_vers))
        memset(&router_vers, 0, sizeof router_vers);
    if ((e = db_browse_txt_find(entries, count, "router_info")) != NULL)
        db_browse_txt_copy_text(e->value, e->value_length, router_info, sizeof router_info);
    e = db_browse_txt_find(entries, count, "mf");
    read_identifier(e ? e->value : NULL, e ? e->value_length : 0, mf);
    e = db_browse_txt_find(entries, count, "model");
    read_identifier(e ? e->value : NULL, e ? e->value_length : 0, model);

    db_browse_node *node;
    aud_bool created, changed;
    const aud_error error = merge_node(resolve, DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE, &node, &created, &changed);
    if (error != AUD_SUCCESS) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: Error adding media device \"%s\" to tree\n", __func__, resolve->name);
        return error;
    }
    /* Nothing from here on can fail, so a node is not left with half of a record. Each copy sets
       changed when its bytes differ and otherwise leaves it as it was. */
    merge_target(node, host_label, &changed);
    db_browse_copy_field(&node->media.arcp_vers, &arcp_vers, sizeof arcp_vers, &changed);
    db_browse_copy_field(&node->media.arcp_min, &arcp_min, sizeof arcp_min, &changed);
    db_browse_copy_field(&node->media.router_vers, &router_vers, sizeof router_vers, &changed);
    db_browse_copy_field(node->media.router_info, router_info, sizeof router_info, &changed);
    db_browse_copy_field(node->media.mf, mf, sizeof mf, &changed);
    db_browse_copy_field(node->media.model, model, sizeof model, &changed);
    /* Handed over once, after the last field, so the owner hears of the whole merge in one report
       and sees a complete node. */
    db_browse_tree_merged(&resolve->browse->tree, node, created, changed);
    return AUD_SUCCESS;
}

/* Logs the fault and returns from the function that uses it, which needs a variable named resolve.
   The text must be a string literal, since it is joined to the format at compile time. The
   do/while form lets it stand as the single statement of an if without braces. */
#define CONMON_FAULT(what)                                                                                   \
    do {                                                                                                     \
        AUD_PLOG(AUD_PLOG_INFO, "%s: Resolve Error: txt record " what " for conmon device \"%s\"\n", __func__, \
                 resolve->name);                                                                             \
        return AUD_ERR_INVALIDDATA;                                                                          \
    } while (0)

/* Stricter than the other device handlers: a missing or unreadable "id" or "process" refuses the
   instance, as does a "vid" or "vba" that is present but unreadable. All of this is settled before
   merge_node, so a refusal leaves an earlier merge of the same device in place. */
aud_error db_browse_conmon_device_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                           uint16_t txt_length, const uint8_t *txt)
{
    (void)port_net;
    uint8_t device_id[DB_BROWSE_ID_SIZE] = {0}, vid[DB_BROWSE_ID_SIZE] = {0};
    uint8_t mf[DB_BROWSE_ID_SIZE], model[DB_BROWSE_ID_SIZE];
    uint32_t process = 0, vba = 0;
    uint8_t length = 0;
    const uint8_t *value = txt_value(txt, txt_length, "id", &length);
    /* The text has two characters for each byte, so an 8-byte identifier takes exactly 16; 15 or
       17 characters are refused before parsing. */
    if (!value || length != 2 * DB_BROWSE_ID_SIZE)
        CONMON_FAULT("'id' field missing or empty");
    if (!db_browse_txt_parse_device_id(value, length, device_id))
        CONMON_FAULT("'id' field has insufficient data");
    value = txt_value(txt, txt_length, "process", &length);
    if (!value || length == 0)
        CONMON_FAULT("'process' field missing or empty");
    /* The limit keeps the value within 16 bits, so the cast to uint16_t before the merge loses
       nothing. */
    if (!db_browse_txt_parse_uint(value, length, UINT16_MAX, &process))
        CONMON_FAULT("'process' field has invalid data");
    /* An absent "vid" is no fault and leaves zeros. The key is tested first because txt_value
       alone could not tell that case from a key without a value, which is a fault. */
    if (txt_has(txt, txt_length, "vid")) {
        value = txt_value(txt, txt_length, "vid", &length);
        if (!value || length != 2 * DB_BROWSE_ID_SIZE)
            CONMON_FAULT("'vid' field missing or empty");
        if (!db_browse_txt_parse_device_id(value, length, vid))
            CONMON_FAULT("'vid' field has insufficient data");
    }
    if (txt_has(txt, txt_length, "vba")) {
        value = txt_value(txt, txt_length, "vba", &length);
        if (!db_browse_txt_parse_dotted4(value, length, &vba))
            CONMON_FAULT("'vsb' field has invalid data");
    }
    /* Unlike the fields above, these two cannot refuse the instance: an absent value simply gives
       zeros. */
    value = txt_value(txt, txt_length, "mf", &length);
    read_identifier(value, length, mf);
    value = txt_value(txt, txt_length, "model", &length);
    read_identifier(value, length, model);

    AUD_PLOG(AUD_PLOG_DEBUG, "%s: Adding conmon device \"%s\" (target_name='%s')\n", __func__, resolve->name,
             host_label);
    db_browse_node *node;
    aud_bool created, changed;
    const aud_error error = merge_node(resolve, DB_BROWSE_TYPE_FLAG_CONMON_DEVICE, &node, &created, &changed);
    if (error != AUD_SUCCESS) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: Error adding conmon device \"%s\" to tree\n", __func__, resolve->name);
        return error;
    }
    /* db_browse_copy_field works on raw bytes, so the value needs a variable of the same width as
       the node's field; passing the 32-bit process would compare and copy the wrong size. */
    const uint16_t process_id = (uint16_t)process;
    merge_target(node, host_label, &changed);
    db_browse_copy_field(node->conmon.device_id, device_id, sizeof device_id, &changed);
    db_browse_copy_field(&node->conmon.process_id, &process_id, sizeof process_id, &changed);
    db_browse_copy_field(node->conmon.vid, vid, sizeof vid, &changed);
    db_browse_copy_field(&node->conmon.vba, &vba, sizeof vba, &changed);
    db_browse_copy_field(node->conmon.mf, mf, sizeof mf, &changed);
    db_browse_copy_field(node->conmon.model, model, sizeof model, &changed);
    db_browse_tree_merged(&resolve->browse->tree, node, created, changed);
    return AUD_SUCCESS;
}

/* "id" and "process" of the safe-mode, upgrade-mode and via kinds: a fault is
 * logged and leaves the value zero; the instance is merged in any case. */
static void read_id_and_process(db_resolve *resolve, const uint8_t *txt, uint16_t txt_length,
                                uint8_t device_id[DB_BROWSE_ID_SIZE], uint16_t *process_id)
{
    uint8_t length = 0;
    const uint8_t *value = txt_value(txt, txt_length, "id", &length);
    memset(device_id, 0, DB_BROWSE_ID_SIZE);
    if (!value || !db_browse_txt_parse_device_id(value, length, device_id))
        AUD_PLOG(AUD_PLOG_INFO, "%s: txt record 'id' field missing or invalid for %s \"%s\"\n", __func__,
                 db_browse_type_name(resolve->type), resolve->name);
    uint32_t process = 0;
    value = txt_value(txt, txt_length, "process", &length);
    /* The same 16-bit limit as for a conmon device, but here a missing or bad value becomes 0 and
       the caller carries on. */
    if (!value || !db_browse_txt_parse_uint(value, length, UINT16_MAX, &process)) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: txt record 'process' field missing or invalid for %s \"%s\"\n", __func__,
                 db_browse_type_name(resolve->type), resolve->name);
        process = 0;
    }
    *process_id = (uint16_t)process;
}

/* Safe mode and upgrade mode: the same record with the key "safe" or "upgr". */
static aud_error mode_device_resolved(db_resolve *resolve, const char *host_label, uint16_t txt_length,
                                      const uint8_t *txt, const char *key, uint32_t bit)
{
    /* The bit does two jobs: it is the kind recorded for the network and it picks which fields of
       the node are written. No fault in the TXT record stops the merge, so the only failure
       returned is that of merge_node. */
    uint8_t device_id[DB_BROWSE_ID_SIZE];
    uint16_t process_id;
    read_id_and_process(resolve, txt, txt_length, device_id, &process_id);
    uint32_t mode = 0;
    uint8_t length = 0;
    const uint8_t *value = txt_value(txt, txt_length, key, &length);
    /* An absent key gives 0 without a log line; only a value that is there and cannot be read is
       logged, and it too becomes 0. */
    if (value && !db_browse_txt_parse_uint(value, length, UINT16_MAX, &mode)) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: txt record '%s' field invalid for %s \"%s\"\n", __func__, key,
                 db_browse_type_name(resolve->type), resolve->name);
        mode = 0;
    }
    db_browse_node *node;
    aud_bool created, changed;
    const aud_error error = merge_node(resolve, bit, &node, &created, &changed);
    if (error != AUD_SUCCESS) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: Error adding %s device \"%s\" on network %u to tree\n", __func__,
                 db_browse_type_name(resolve->type), resolve->name, (unsigned)resolve->network);
        return error;
    }
    const uint16_t mode_value = (uint16_t)mode;
    merge_target(node, host_label, &changed);
    /* The two callers pass the safe-mode or the upgrade-mode bit, so the else branch means upgrade
       mode. Another kind sent through here would need a branch of its own, or it would overwrite
       the upgrade_mode fields. */
    if (bit == DB_BROWSE_TYPE_FLAG_SAFE_MODE_DEVICE) {
        db_browse_copy_field(node->safe_mode.device_id, device_id, sizeof device_id, &changed);
        db_browse_copy_field(&node->safe_mode.process_id, &process_id, sizeof process_id, &changed);
        db_browse_copy_field(&node->safe_mode.value, &mode_value, sizeof mode_value, &changed);
    } else {
        db_browse_copy_field(node->upgrade_mode.device_id, device_id, sizeof device_id, &changed);
        db_browse_copy_field(&node->upgrade_mode.process_id, &process_id, sizeof process_id, &changed);
        db_browse_copy_field(&node->upgrade_mode.value, &mode_value, sizeof mode_value, &changed);
    }
    db_browse_tree_merged(&resolve->browse->tree, node, created, changed);
    return AUD_SUCCESS;
}

aud_error db_browse_safe_mode_device_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                              uint16_t txt_length, const uint8_t *txt)
{
    (void)port_net;
    return mode_device_resolved(resolve, host_label, txt_length, txt, "safe", DB_BROWSE_TYPE_FLAG_SAFE_MODE_DEVICE);
}

aud_error db_browse_upgrade_mode_device_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                                 uint16_t txt_length, const uint8_t *txt)
{
    (void)port_net;
    return mode_device_resolved(resolve, host_label, txt_length, txt, "upgr",
                                DB_BROWSE_TYPE_FLAG_UPGRADE_MODE_DEVICE);
}

/* Sets *out in every case, so callers may pass an uninitialised version: absent and unreadable
   both come out as zeros. */
static void read_version(const uint8_t *txt, uint16_t txt_length, const char *key, db_browse_version *out)
{
    uint8_t length = 0;
    const uint8_t *value = txt_value(txt, txt_length, key, &length);
    if (!value || !db_browse_txt_parse_version(value, length, out))
        memset(out, 0, sizeof *out);
}

/* Of the device handlers here, this is the one that keeps the port. Faults in the TXT record only
   leave zeros, so a device without usable versions still appears in the tree. */
aud_error db_browse_via_device_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                        uint16_t txt_length, const uint8_t *txt)
{
    uint8_t device_id[DB_BROWSE_ID_SIZE];
    uint16_t process_id;
    db_browse_version vers_min, vers_curr;
    read_id_and_process(resolve, txt, txt_length, device_id, &process_id);
    read_version(txt, txt_length, "vers_min", &vers_min);
    read_version(txt, txt_length, "vers_curr", &vers_curr);
    db_browse_node *node;
    aud_bool created, changed;
    const aud_error error = merge_node(resolve, DB_BROWSE_TYPE_FLAG_VIA_DEVICE, &node, &created, &changed);
    if (error != AUD_SUCCESS) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: Error adding via device \"%s\" to tree\n", __func__, resolve->name);
        return error;
    }
    /* Stored in host order: the bytes 0x1F 0x90 become 8080 whatever the byte order of the
       machine. A changed port alone is enough to report the node. */
    const uint16_t port = db_browse_port_to_host(port_net);
    merge_target(node, host_label, &changed);
    db_browse_copy_field(&node->via.port, &port, sizeof port, &changed);
    db_browse_copy_field(node->via.device_id, device_id, sizeof device_id, &changed);
    db_browse_copy_field(&node->via.process_id, &process_id, sizeof process_id, &changed);
    db_browse_copy_field(&node->via.vers_min, &vers_min, sizeof vers_min, &changed);
    db_browse_copy_field(&node->via.vers_curr, &vers_curr, sizeof vers_curr, &changed);
    db_browse_tree_merged(&resolve->browse->tree, node, created, changed);
    return AUD_SUCCESS;
}

/* Zeroes what a kind contributed once no network advertises it any more. */
static void clear_kind_fields(db_browse_node *node, uint32_t bit)
{
    /* The fields are held once per node and not per network, so this may run only when the bit is
       gone from the union of all networks. A bit without fields here changes nothing. */
    switch (bit) {
    case DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE:
        memset(&node->media, 0, sizeof node->media);
        break;
    case DB_BROWSE_TYPE_FLAG_CONMON_DEVICE:
        memset(&node->conmon, 0, sizeof node->conmon);
        break;
    case DB_BROWSE_TYPE_FLAG_SAFE_MODE_DEVICE:
        memset(&node->safe_mode, 0, sizeof node->safe_mode);
        break;
    case DB_BROWSE_TYPE_FLAG_UPGRADE_MODE_DEVICE:
        memset(&node->upgrade_mode, 0, sizeof node->upgrade_mode);
        break;
    case DB_BROWSE_TYPE_FLAG_VIA_DEVICE:
        memset(&node->via, 0, sizeof node->via);
        break;
    default:
        break;
    }
}

/* Takes a kind off a node on one network. A removal that changes nothing (the
 * kind was never merged there, as when its resolve had not answered yet) is
 * not reported, so the owner does not see a change that did not happen. */
static aud_error device_lost(db_browse *browse, uint32_t network, const char *name, uint32_t bit)
{
    db_browse_tree *tree = &browse->tree;
    db_browse_node *node = db_browse_tree_find(tree, name);
    /* The caller only logs this result: an instance whose resolve never answered has no node,
       which is an ordinary case. */
    if (!node)
        return DB_BROWSE_ERR_NODE_NOT_FOUND;
    if (!db_browse_set_network_bit(node->networks, &node->flags, network, bit, false))
        return AUD_SUCCESS;
    /* node->flags is the union over the networks and has just been recomputed. A device on
       networks 0 and 1 that leaves network 0 keeps its fields; when it leaves network 1 as well,
       they are zeroed. */
    if (!(node->flags & bit))
        clear_kind_fields(node, bit);
    /* The host name belongs to the device kinds together, so it goes with the last of them. The
       node itself may live on for its channels. */
    if (!node->flags)
        memset(node->target_host, 0, sizeof node->target_host);
    /* Set by hand, because a removal does not pass through db_browse_tree_merged, which does this
       for merges. db_browse_process reads it at the end of the pass. */
    browse->network_changed = true;
    /* A node stays while it has a device kind or a channel. Losing the last kind of a node with
       two channels is therefore reported as a change, not as a removal. */
    if (node->flags || node->num_channels) {
        db_browse_tree_report(tree, DB_BROWSE_NODE_DEVICE, node, DB_BROWSE_CHANGE_CHANGED);
    } else {
        /* The report has to come first: the removal frees the node that the report hands to the
           owner. */
        db_browse_tree_report(tree, DB_BROWSE_NODE_DEVICE, node, DB_BROWSE_CHANGE_REMOVED);
        db_browse_tree_remove_node(tree, node);
    }
    return AUD_SUCCESS;
}

/* This and the lost handlers below only choose the bit for device_lost. The name must be the
   advertised instance name, which is also the name the node was merged under. */
aud_error db_browse_media_device_lost(db_browse *browse, uint32_t network, const char *name)
{
    return device_lost(browse, network, name, DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE);
}

aud_error db_browse_conmon_device_lost(db_browse *browse, uint32_t network, const char *name)
{
    return device_lost(browse, network, name, DB_BROWSE_TYPE_FLAG_CONMON_DEVICE);
}

aud_error db_browse_safe_mode_device_lost(db_browse *browse, uint32_t network, const char *name)
{
    return device_lost(browse, network, name, DB_BROWSE_TYPE_FLAG_SAFE_MODE_DEVICE);
}

aud_error db_browse_upgrade_mode_device_lost(db_browse *browse, uint32_t network, const char *name)
{
    return device_lost(browse, network, name, DB_BROWSE_TYPE_FLAG_UPGRADE_MODE_DEVICE);
}

aud_error db_browse_via_device_lost(db_browse *browse, uint32_t network, const char *name)
{
    return device_lost(browse, network, name, DB_BROWSE_TYPE_FLAG_VIA_DEVICE);
}
