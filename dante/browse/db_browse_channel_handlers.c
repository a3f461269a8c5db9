/* Media channels: an instance "channel@device" per channel name, its TXT
 * record giving the channel's id, sample rate and encodings. A channel is
 * filed under its device node; an advertisement with the key "default"
 * names the channel itself, any other adds one more name (a label) to it. */

#include "db_browse_private.h"
#include "db_browse_txt.h"

#include "aud_string.h"

#include <string.h>

/* Splits "channel@device" at its last "@". A part that does not fit its
 * buffer refuses the name, whatever the caller checked before. */
static aud_bool split_name(const char *instance, char channel[DB_BROWSE_RESOLVE_NAME_SIZE],
                           char device[DB_BROWSE_RESOLVE_NAME_SIZE])
{
    /* The last "@" is taken, so a channel name may contain one but a device name may not:
       "Mic@Stage@Amp" gives channel "Mic@Stage" and device "Amp". */
    const char *at = strrchr(instance, '@');
    if (!at)
        return false;
    const size_t channel_length = (size_t)(at - instance);
    /* A part as long as the buffer is refused as well, since the NUL needs the last byte. The
       copies below rely on this test. */
    if (channel_length >= DB_BROWSE_RESOLVE_NAME_SIZE || strlen(at + 1) >= DB_BROWSE_RESOLVE_NAME_SIZE)
        return false;
    memcpy(channel, instance, channel_length);
    channel[channel_length] = '\0';
    aud_strlcpy(device, at + 1, DB_BROWSE_RESOLVE_NAME_SIZE);
    return true;
}

/* Looks up a key that must have a value: an absent key and one with a zero length both give NULL.
   The result points into the TXT record and has no NUL of its own, so it is only usable together
   with *length. */
static const uint8_t *required(const uint8_t *txt, uint16_t txt_length, const char *key, uint8_t *length)
{
    const uint8_t *value = dnssd_txt_get_value_ptr(txt_length, txt, key, length);
    return value && *length ? value : NULL;
}

/* Checks the whole record before it touches the tree, so a malformed one changes nothing. It then
   finds or creates the device, the channel and, without "default", the label, stores the values,
   and reports only what is new or different. A repeated, identical advertisement therefore brings
   no report. */
aud_error db_browse_media_channel_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                           uint16_t txt_length, const uint8_t *txt)
{
    (void)host_label;
    (void)port_net;
    db_browse *browse = resolve->browse;
    char channel_name[DB_BROWSE_RESOLVE_NAME_SIZE], device_name[DB_BROWSE_RESOLVE_NAME_SIZE];
    if (!split_name(resolve->name, channel_name, device_name)) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: Browse error:... no '@' in name \"%s\"\n", __func__, resolve->name);
        return AUD_ERR_INVALIDDATA;
    }
    /* split_name only guards its own buffers. The tree stores names in DB_BROWSE_NAME_SIZE bytes
       including the NUL, so the tighter limit is applied here, before anything is created. */
    if (!*channel_name || strlen(channel_name) >= DB_BROWSE_NAME_SIZE || !*device_name ||
        strlen(device_name) >= DB_BROWSE_NAME_SIZE) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: Resolve error: channel or device name too long or empty in \"%s\"\n",
                 __func__, resolve->name);
        return AUD_ERR_INVALIDPARAMETER;
    }
    uint8_t length = 0;
    uint32_t id = 0, rate = 0;
    const uint8_t *value = required(txt, txt_length, "id", &length);
    /* The limit of UINT16_MAX is what lets the id be cast to uint16_t further down without losing
       bits. */
    if (!value || !db_browse_txt_parse_uint(value, length, UINT16_MAX, &id)) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: Resolve error: txt record 'id' field missing or empty for channel \"%s\"\n",
                 __func__, resolve->name);
        return AUD_ERR_INVALIDDATA;
    }
    value = required(txt, txt_length, "rate", &length);
    if (!value || !db_browse_txt_parse_uint(value, length, UINT32_MAX, &rate)) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: Resolve Error: txt record 'rate' field missing or empty for channel \"%s\"\n",
                 __func__, resolve->name);
        return AUD_ERR_INVALIDDATA;
    }
    db_browse_encodings encodings;
    value = required(txt, txt_length, "enc", &length);
    if (!value) {
        AUD_PLOG(AUD_PLOG_INFO, "%s: Resolve Error: txt record 'enc' field missing or empty for channel \"%s\"\n",
                 __func__, resolve->name);
        return AUD_ERR_INVALIDDATA;
    }
    const aud_error parsed = db_browse_txt_parse_encodings(value, length, &encodings);
    if (parsed != AUD_SUCCESS) {
        /* Nine or more encodings are a fault of this one record, not a
         * shortage of memory: drop the channel, go on with the others. */
        AUD_PLOG(AUD_PLOG_INFO, "%s: Resolve error: txt record 'enc' field %s for channel \"%s\"\n", __func__,
                 parsed == AUD_ERR_RANGE ? "lists more than 8 encodings" : "is not a list of numbers",
                 resolve->name);
        return AUD_ERR_INVALIDDATA;
    }
    /* The presence of the key decides; its value is not read. */
    const aud_bool is_default = dnssd_txt_contains_key(txt_length, txt, "default") != 0;

    db_browse_tree *tree = &browse->tree;
    db_browse_node *node;
    db_browse_channel *channel;
    db_browse_channel_name *entry = NULL;
    aud_bool node_created = false, channel_created = false, entry_created = false;
    /* Each step runs only if the one before succeeded, so node and channel are not used unset. For
       a "default" record entry stays NULL, which later keeps the label report from running. */
    aud_error error = db_browse_tree_get_node(tree, device_name, &node, &node_created);
    if (error == AUD_SUCCESS)
        error = db_browse_node_get_channel(node, (uint16_t)id, &channel, &channel_created);
    if (error == AUD_SUCCESS && !is_default)
        error = db_browse_channel_get_name(channel, channel_name, &entry, &entry_created);
    if (error != AUD_SUCCESS) {
        aud_errbuf text;
        AUD_PLOG(AUD_PLOG_INFO, "%s: Resolve error: failed to add network channel \"%s\": %s\n", __func__,
                 resolve->name, aud_error_message(error, text));
        /* Nothing half-made stays behind. */
        if (channel_created && channel->num_names == 0 && !channel->flags)
            db_browse_node_remove_channel(node, channel);
        /* Tested after the channel is gone, so that a device made for this record alone now counts
           0 channels and goes too. A device that was there before stays. */
        if (node_created && node->num_channels == 0)
            db_browse_tree_remove_node(tree, node);
        return error;
    }

    aud_bool channel_changed = false;
    /* Rate and encodings belong to the channel, not to the label, so a label's record updates them
       too and can cause a channel report besides its own. */
    db_browse_copy_field(&channel->sample_rate, &rate, sizeof rate, &channel_changed);
    db_browse_copy_field(&channel->encodings, &encodings, sizeof encodings, &channel_changed);
    aud_bool entry_changed = false;
    if (is_default) {
        /* The full buffer is compared and copied, so the bytes behind the NUL are zeroed; stray
           ones could make an unchanged name look different. */
        char name[DB_BROWSE_NAME_SIZE] = {0};
        aud_strlcpy(name, channel_name, sizeof name);
        db_browse_copy_field(channel->name, name, sizeof name, &channel_changed);
        /* Or-ed in, so that a change already found in the rate, encodings or name is not lost. */
        channel_changed |= db_browse_set_network_bit(channel->networks, &channel->flags, resolve->network,
                                                     DB_BROWSE_TYPE_FLAG_MEDIA_CHANNEL, true);
    } else {
        entry_changed = db_browse_set_network_bit(entry->networks, &entry->flags, resolve->network,
                                                  DB_BROWSE_TYPE_FLAG_MEDIA_CHANNEL, true);
    }

    if (node_created || channel_created || channel_changed || entry_created || entry_changed)
        browse->network_changed = true;
    /* Reports go from the outside in, so a receiver hears of a device before its channel and of a
       channel before its label. The first label of an unknown device gives three ADDED reports. */
    if (node_created)
        db_browse_tree_report(tree, DB_BROWSE_NODE_DEVICE, node, DB_BROWSE_CHANGE_ADDED);
    if (channel_created || channel_changed)
        db_browse_tree_report(tree, DB_BROWSE_NODE_CHANNEL, channel,
                              channel_created ? DB_BROWSE_CHANGE_ADDED : DB_BROWSE_CHANGE_CHANGED);
    if (entry && (entry_created || entry_changed))
        db_browse_tree_report(tree, DB_BROWSE_NODE_CHANNEL_NAME, entry,
                              entry_created ? DB_BROWSE_CHANGE_ADDED : DB_BROWSE_CHANGE_CHANGED);
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: finished\n", __func__);
    return AUD_SUCCESS;
}

/* Takes back one network's advertisement and then works upwards: a label without networks is
   removed, then a channel with neither its own advertisement nor labels, then a device with
   neither flags nor channels. Names not found in the tree give an error and leave it unchanged. */
aud_error db_browse_media_channel_lost(db_browse *browse, uint32_t network, const char *name)
{
    char channel_name[DB_BROWSE_RESOLVE_NAME_SIZE], device_name[DB_BROWSE_RESOLVE_NAME_SIZE];
    if (!split_name(name, channel_name, device_name))
        return DB_BROWSE_ERR_NODE_NOT_FOUND;
    db_browse_tree *tree = &browse->tree;
    db_browse_node *node = db_browse_tree_find(tree, device_name);
    if (!node)
        return DB_BROWSE_ERR_NODE_NOT_FOUND;

    /* The name is either a label of some channel or a channel's own name. */
    db_browse_channel *channel = NULL;
    db_browse_channel_name *entry = NULL;
    /* Labels of all channels are searched first; a channel's own name is compared only when no
       label matches. */
    for (unsigned i = 0; i < node->num_channels && !entry; ++i) {
        entry = db_browse_channel_find_name(node->channels[i], channel_name);
        if (entry)
            channel = node->channels[i];
    }
    for (unsigned i = 0; i < node->num_channels && !channel; ++i) {
        /* Without flags a channel has no advertised name of its own and exists only through its
           labels, so it is passed over. */
        if (node->channels[i]->flags && aud_strcasecmp(node->channels[i]->name, channel_name) == 0)
            channel = node->channels[i];
    }
    if (!channel)
        return DB_BROWSE_ERR_CHANNEL_NOT_FOUND;

    const uint32_t bit = DB_BROWSE_TYPE_FLAG_MEDIA_CHANNEL;
    if (entry) {
        /* No change means this network's bit was already clear, so there is nothing to report. */
        if (!db_browse_set_network_bit(entry->networks, &entry->flags, network, bit, false))
            return AUD_SUCCESS;
        browse->network_changed = true;
        /* Flags that remain mean another network still carries the label. Seen on networks 0 and
           1, it is reported as changed when 0 loses it and as removed when 1 does. */
        if (entry->flags) {
            db_browse_tree_report(tree, DB_BROWSE_NODE_CHANNEL_NAME, entry, DB_BROWSE_CHANGE_CHANGED);
            return AUD_SUCCESS;
        }
        /* The report comes first because it hands out the entry, which the next call frees. */
        db_browse_tree_report(tree, DB_BROWSE_NODE_CHANNEL_NAME, entry, DB_BROWSE_CHANGE_REMOVED);
        db_browse_channel_remove_name(channel, entry);
    } else {
        if (!db_browse_set_network_bit(channel->networks, &channel->flags, network, bit, false))
            return AUD_SUCCESS;
        browse->network_changed = true;
        /* The channel may live on through its labels, so its own name is wiped rather than left to
           be shown or matched. */
        if (!channel->flags)
            memset(channel->name, 0, sizeof channel->name);
    }
    /* Also reached after a label was removed: a channel that survives is then reported as changed,
       following the label's own removal. */
    if (channel->flags || channel->num_names) {
        db_browse_tree_report(tree, DB_BROWSE_NODE_CHANNEL, channel, DB_BROWSE_CHANGE_CHANGED);
        return AUD_SUCCESS;
    }
    db_browse_tree_report(tree, DB_BROWSE_NODE_CHANNEL, channel, DB_BROWSE_CHANGE_REMOVED);
    db_browse_node_remove_channel(node, channel);
    /* A device known only through its channels goes with the last one; one with flags of its own
       stays, even with no channels. */
    if (node->flags || node->num_channels)
        return AUD_SUCCESS;
    db_browse_tree_report(tree, DB_BROWSE_NODE_DEVICE, node, DB_BROWSE_CHANGE_REMOVED);
    db_browse_tree_remove_node(tree, node);
    return AUD_SUCCESS;
}
