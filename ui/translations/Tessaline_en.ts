<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<!-- The device dialogs and the device-settings button. -->
<context>
    <name>SlaveSettingDialog</name>
    <message>
        <source>機器設定</source>
        <translation>Device settings</translation>
    </message>
    <message>
        <source>スナップショットに含める</source>
        <translation>Include in the snapshot</translation>
    </message>
    <message>
        <source>ラベル設定</source>
        <translation>Label settings</translation>
    </message>
    <message>
        <source>機器ラベル:</source>
        <translation>Device label:</translation>
    </message>
    <message>
        <source>コメント:</source>
        <translation>Comment:</translation>
    </message>
    <message>
        <source>PCからのファームウェア更新</source>
        <translation>Firmware update from the PC</translation>
    </message>
    <message>
        <source>IPアドレス設定</source>
        <translation>IP address setting</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Set</translation>
    </message>
</context>
<context>
    <name>firmupdatedialog</name>
    <message>
        <source>ファームウェア更新</source>
        <translation>Firmware update</translation>
    </message>
    <message>
        <source>PCからのファームウェア更新</source>
        <translation>Firmware update from the PC</translation>
    </message>
    <message>
        <source>ファイル選択</source>
        <translation>Select file</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>※ファームウェア更新後、スイッチを再起動します</source>
        <translation>* The switch restarts after the firmware update</translation>
    </message>
    <message>
        <source>ファームウェア更新中断</source>
        <translation>Abort the firmware update</translation>
    </message>
    <message>
        <source>ファームウェア更新中断処理中</source>
        <translation>Aborting the firmware update</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>ファームウェアファイル(*.bin)</source>
        <translation>Firmware file (*.bin)</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>ファームウェア更新に失敗しました。</source>
        <translation>The firmware update failed.</translation>
    </message>
</context>
<context>
    <name>ipaddrsetdialog</name>
    <message>
        <source>IPアドレス設定</source>
        <translation>IP address setting</translation>
    </message>
    <message>
        <source>IPアドレスを自動的に取得する</source>
        <translation>Obtain an IP address automatically</translation>
    </message>
    <message>
        <source>次のIPアドレスを使う</source>
        <translation>Use the following IP address</translation>
    </message>
    <message>
        <source>※PC自体のサブネットと同じサブネットにする必要があります</source>
        <translation>* The address must be in the same subnet as the PC itself</translation>
    </message>
    <message>
        <source>IPアドレス：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>サブネットマスク：</source>
        <translation>Subnet mask:</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>IPアドレスの設定に失敗しました。</source>
        <translation>Setting the IP address failed.</translation>
    </message>
    <message>
        <source>IPアドレスを設定しました。</source>
        <translation>The IP address was set.</translation>
    </message>
</context>
<context>
    <name>VRDmonitor</name>
    <message>
        <source>スナップショット機能が動作中です。中断して実行してもよろしいですか？</source>
        <translation>The snapshot function is running. Interrupt it and go on?</translation>
    </message>
</context>
<context>
    <name>VRDmonitorClass</name>
    <message>
        <source>Kalvex Tessaline</source>
        <translation>Kalvex Tessaline</translation>
    </message>
    <message>
        <source>IPアドレス(PC) : </source>
        <translation>IP address (PC) : </translation>
    </message>
    <message>
        <source>123.123.123.123</source>
        <translation>123.123.123.123</translation>
    </message>
    <message>
        <source>通知内容</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>すべて削除</source>
        <translation>Delete all</translation>
    </message>
    <message>
        <source>機器詳細</source>
        <translation>Device details</translation>
    </message>
    <message>
        <source>32</source>
        <translation>32</translation>
    </message>
    <message>
        <source>16</source>
        <translation>16</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>0kHz  0bit  0us</source>
        <translation>0kHz  0bit  0us</translation>
    </message>
    <message>
        <source>0Kbps</source>
        <translation>0Kbps</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Pull-up/down</source>
        <translation>Pull-up/down</translation>
    </message>
    <message>
        <source>ポート状態</source>
        <translation>Port state</translation>
    </message>
    <message>
        <source>機器設定</source>
        <translation>Device settings</translation>
    </message>
    <message>
        <source>Web GUI</source>
        <translation>Web GUI</translation>
    </message>
    <message>
        <source>Dante Controller</source>
        <translation>Dante Controller</translation>
    </message>
    <message>
        <source>ソート順：</source>
        <translation>Sort order:</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>接続機器</source>
        <translation>Connected devices</translation>
    </message>
    <message>
        <source>取得日時：</source>
        <translation>Acquired at:</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>設定(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>About(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>新規作成(&amp;N)</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>開く(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;S)</source>
        <translation>&amp;Save As</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>PCのIPアドレス設定を開く(&amp;I)</source>
        <translation>Open the PC&apos;s &amp;IP address settings</translation>
    </message>
    <message>
        <source>ラベル設定のインポート</source>
        <translation>Import label settings</translation>
    </message>
    <message>
        <source>ラベル設定のエクスポート</source>
        <translation>Export label settings</translation>
    </message>
    <message>
        <source>基本設定</source>
        <translation>Basic settings</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>Legal</translation>
    </message>
</context>
<context>
    <name>VRDmonitor</name>
    <message>
        <source>帯域使用量</source>
        <translation>Bandwidth usage</translation>
    </message>
    <message>
        <source>Kalvex Tessaline</source>
        <translation>Kalvex Tessaline</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>データフォルダを作成できませんでした。</source>
        <translation>The data folder could not be created.</translation>
    </message>
    <message>
        <source>指定されたスナップショットファイルからの起動に失敗しました。</source>
        <translation>Starting from the specified snapshot file failed.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>PCにネットワークインターフェースがありません。</source>
        <translation>The PC has no network interface.</translation>
    </message>
    <message>
        <source>OUIファイルがありません。必要な情報をバックアップし、インストールし直してください。</source>
        <translation>The OUI file is missing. Back up the information you need and reinstall the program.</translation>
    </message>
    <message>
        <source>スナップショット機能が動作中です。アプリを終了してもよろしいですか？</source>
        <translation>The snapshot function is running. Do you really want to quit the application?</translation>
    </message>
    <message>
        <source>スナップショットファイルを削除できませんでした。</source>
        <translation>The snapshot file could not be deleted.</translation>
    </message>
    <message>
        <source>ネットワークインターフェースを変更すると、探索をやり直します。ネットワークインターフェースを変更してもよろしいですか？</source>
        <translation>Changing the network interface restarts the search. Do you really want to change the network interface?</translation>
    </message>
    <message>
        <source>VRD1シリーズがネットワーク上にないため、機器の状態を表示できません。</source>
        <translation>The device state cannot be shown because there is no VRD1-series switch on the network.</translation>
    </message>
    <message>
        <source>ラベル：%1</source>
        <translation>Label: %1</translation>
    </message>
    <message>
        <source>機種名：%1</source>
        <translation>Model name: %1</translation>
    </message>
    <message>
        <source>コメント：%1</source>
        <translation>Comment: %1</translation>
    </message>
    <message>
        <source>メーカー：%1</source>
        <translation>Maker: %1</translation>
    </message>
    <message>
        <source>IPアドレス：%1</source>
        <translation>IP address: %1</translation>
    </message>
    <message>
        <source>MACアドレス：%1</source>
        <translation>MAC address: %1</translation>
    </message>
    <message>
        <source>シリアル番号：%1</source>
        <translation>Serial number: %1</translation>
    </message>
    <message>
        <source>ファームウェア：%1</source>
        <translation>Firmware: %1</translation>
    </message>
    <message>
        <source>スナップショット機能：%1</source>
        <translation>Snapshot function: %1</translation>
    </message>
    <message>
        <source>On</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>省電力機能：</source>
        <translation>Power saving: </translation>
    </message>
    <message>
        <source>ノーマルモード</source>
        <translation>Normal mode</translation>
    </message>
    <message>
        <source>エコノミーモード</source>
        <translation>Economy mode</translation>
    </message>
    <message>
        <source>無効</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>有効</source>
        <translation>On</translation>
    </message>
    <message>
        <source>ファンの状態：</source>
        <translation>Fan status: </translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>異常</source>
        <translation>Abnormal</translation>
    </message>
    <message>
        <source>ファン%1回転数：%2rpm</source>
        <translation>Fan %1 speed: %2 rpm</translation>
    </message>
    <message>
        <source>内部温度：%1℃</source>
        <translation>Internal temperature: %1℃</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>不明</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>取得失敗</source>
        <translation>Acquisition failed</translation>
    </message>
    <message>
        <source>,</source>
        <translation>,</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>----</source>
        <translation>----</translation>
    </message>
    <message>
        <source>ポート</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>VLAN ID</source>
        <translation>VLAN ID</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>種類</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>機器ラベル</source>
        <translation>Device label</translation>
    </message>
    <message>
        <source>機種名</source>
        <translation>Model name</translation>
    </message>
    <message>
        <source>コメント</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>メーカー</source>
        <translation>Maker</translation>
    </message>
    <message>
        <source>IPアドレス</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>MACアドレス</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>接続機器</source>
        <translation>Connected devices</translation>
    </message>
</context>
</TS>
