<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutDialog</name>
    <message>
        <source>バージョン情報</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>BaseSettingDialog</name>
    <message>
        <source>基本設定</source>
        <translation>Basic settings</translation>
    </message>
    <message>
        <source>スレーブの監視時間間隔</source>
        <translation>Slave monitoring interval</translation>
    </message>
    <message>
        <source>秒 (2 - 10)</source>
        <translation>sec (2 - 10)</translation>
    </message>
    <message>
        <source>スレーブの消失検出までの監視回数</source>
        <translation>Monitoring cycles until a slave counts as lost</translation>
    </message>
    <message>
        <source>回 (2 - 10)</source>
        <translation>times (2 - 10)</translation>
    </message>
    <message>
        <source>端末情報の監視時間間隔</source>
        <translation>Terminal information monitoring interval</translation>
    </message>
    <message>
        <source>秒 (1800 - 86400)</source>
        <translation>sec (1800 - 86400)</translation>
    </message>
    <message>
        <source>スナップショット機能</source>
        <translation>Snapshot function</translation>
    </message>
    <message>
        <source>端末も比較対象に含める</source>
        <translation>Include end devices in the comparison</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>LegalDialog</name>
    <message>
        <source>Legal</source>
        <translation>Legal</translation>
    </message>
</context>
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
    <name>SnapshotSaveDialog</name>
    <message>
        <source>スナップショット保存</source>
        <translation>Save snapshot</translation>
    </message>
    <message>
        <source>各機器の接続状態をスナップショットとして保存します。
(スナップショット設定がONになっている機器のみが監視対象となります)</source>
        <translation>Saves the connection state of each device as a snapshot.
(Only devices whose snapshot setting is ON are monitored.)</translation>
    </message>
</context>
<context>
    <name>VRDmonitor</name>
    <message>
        <source>カルベクススイッチのファンが停止しています。</source>
        <translation>The fan of the Kalvex switch has stopped.</translation>
    </message>
    <message>
        <source>カルベクススイッチのファン停止が解消されました。</source>
        <translation>The fan stop of the Kalvex switch has been resolved.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)でループが発生しています。</source>
        <translation>A loop has occurred on port(%1) of the Kalvex switch.</translation>
    </message>
    <message>
        <source>カルベクススイッチのループが解消されました。</source>
        <translation>The loop on the Kalvex switch has been resolved.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)の給電が停止しました。</source>
        <translation>Power supply on port(%1) of the Kalvex switch has stopped.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)でClass0の機器に給電を開始しました。</source>
        <translation>Power supply to a Class0 device has started on port(%1) of the Kalvex switch.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)でClass1の機器に給電を開始しました。</source>
        <translation>Power supply to a Class1 device has started on port(%1) of the Kalvex switch.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)でClass2の機器に給電を開始しました。</source>
        <translation>Power supply to a Class2 device has started on port(%1) of the Kalvex switch.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)でClass3の機器に給電を開始しました。</source>
        <translation>Power supply to a Class3 device has started on port(%1) of the Kalvex switch.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)でClass4の機器に給電を開始しました。</source>
        <translation>Power supply to a Class4 device has started on port(%1) of the Kalvex switch.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)で給電クラス設定より大きなクラスを認識したため、給電が停止しています。</source>
        <translation>Power supply on port(%1) of the Kalvex switch is stopped because a class above the supply class setting was detected.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポートでClass4(30W)給電を開始したため、対になっているポート(%1)からのClass3(15.4W)給電を停止しています。</source>
        <translation>Class3 (15.4W) supply from the paired port(%1) is stopped because Class4 (30W) supply has started on a port of the Kalvex switch.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)で過電流が生じたため、給電が停止しました。</source>
        <translation>Power supply on port(%1) of the Kalvex switch has stopped because of an overcurrent.</translation>
    </message>
    <message>
        <source>カルベクススイッチの供給電力が最大給電能力を超えたため、ポート(%1)の給電が停止しました。</source>
        <translation>Power supply on port(%1) has stopped because the supplied power of the Kalvex switch exceeded its maximum supply capacity.</translation>
    </message>
    <message>
        <source>カルベクススイッチの内部温度が60℃以上になったため、ポート(%1)の給電が停止しました。</source>
        <translation>Power supply on port(%1) has stopped because the internal temperature of the Kalvex switch reached 60°C or more.</translation>
    </message>
    <message>
        <source>カルベクススイッチのファンが停止したため、ポート(%1)の給電が停止しました。</source>
        <translation>Power supply on port(%1) has stopped because the fan of the Kalvex switch stopped.</translation>
    </message>
    <message>
        <source>カルベクススイッチの電源が故障したため、ポート(%1)の給電が停止しました。</source>
        <translation>Power supply on port(%1) has stopped because the power unit of the Kalvex switch failed.</translation>
    </message>
    <message>
        <source>カルベクススイッチの給電が停止しています。</source>
        <translation>Power supply of the Kalvex switch is stopped.</translation>
    </message>
    <message>
        <source>カルベクススイッチの給電停止が解消されました。</source>
        <translation>The power supply stop of the Kalvex switch has been resolved.</translation>
    </message>
    <message>
        <source>カルベクススイッチの電源に異常が発生しています。</source>
        <translation>The power unit of the Kalvex switch is abnormal.</translation>
    </message>
    <message>
        <source>カルベクススイッチの電源異常が解消されました。</source>
        <translation>The power unit abnormality of the Kalvex switch has been resolved.</translation>
    </message>
    <message>
        <source>カルベクススイッチの供給電力が最大給電能力を超えています。</source>
        <translation>The supplied power of the Kalvex switch exceeds its maximum supply capacity.</translation>
    </message>
    <message>
        <source>カルベクススイッチの供給電力の最大給電能力超過が解消されました。</source>
        <translation>The supplied power of the Kalvex switch is back within its maximum supply capacity.</translation>
    </message>
    <message>
        <source>バックアップ経路で接続されています。(マスター経路:ポート(%1))</source>
        <translation>Connected over the backup route. (Master route: port(%1))</translation>
    </message>
    <message>
        <source>マスター経路で接続されました。</source>
        <translation>Connected over the master route.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)がリンクアップした, 通信速度は(%2)</source>
        <translation>Port(%1) of the Kalvex switch linked up, speed (%2)</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)がリンクダウンした</source>
        <translation>Port(%1) of the Kalvex switch linked down</translation>
    </message>
    <message>
        <source>機器の状態がスナップショットと一致しました。</source>
        <translation>The devices match the snapshot.</translation>
    </message>
    <message>
        <source>接続ポートの異なる機器があります。[%1] %2 をポート%3に接続してください。</source>
        <translation>A device is connected to a different port. Connect [%1] %2 to port %3.</translation>
    </message>
    <message>
        <source>接続機器の異なるポートがあります。ポート%1に [%2] %3を接続してください。</source>
        <translation>A port has a different device connected. Connect [%2] %3 to port %1.</translation>
    </message>
    <message>
        <source>登録されていない機器 [%1] %2 が接続されています。</source>
        <translation>An unregistered device [%1] %2 is connected.</translation>
    </message>
    <message>
        <source>ポート%1に [%2] %3 が接続されていません。</source>
        <translation>[%2] %3 is not connected to port %1.</translation>
    </message>
    <message>
        <source>スナップショットを作成してください。</source>
        <translation>Please create a snapshot.</translation>
    </message>
    <message>
        <source>スナップショットの作成を開始しました。</source>
        <translation>Snapshot creation has started.</translation>
    </message>
    <message>
        <source>スナップショットの作成が完了しました。</source>
        <translation>Snapshot creation has completed.</translation>
    </message>
    <message>
        <source>スナップショットの作成中です。</source>
        <translation>A snapshot is being created.</translation>
    </message>
    <message>
        <source>スナップショットの作成を中断しました。</source>
        <translation>Snapshot creation was aborted.</translation>
    </message>
    <message>
        <source>スナップショットの作成に失敗しました。</source>
        <translation>Snapshot creation failed.</translation>
    </message>
    <message>
        <source>スナップショットファイルが不正です。スナップショットファイルの読み込みを中止しました。</source>
        <translation>The snapshot file is invalid. Reading the snapshot file was stopped.</translation>
    </message>
    <message>
        <source>スナップショットファイルの情報に不正値が含まれていました。正常な情報のみ反映しました。</source>
        <translation>The snapshot file contained invalid values. Only the valid information was applied.</translation>
    </message>
    <message>
        <source>スナップショットファイルに重複したMACアドレスがありました。先に記述されているMACアドレスの情報を反映しました。</source>
        <translation>The snapshot file contained a duplicate MAC address. The information of the MAC address written first was applied.</translation>
    </message>
    <message>
        <source>ラベル設定ファイルが不正です。ラベル設定ファイルの読み込みを中止しました。</source>
        <translation>The label setting file is invalid. Reading the label setting file was stopped.</translation>
    </message>
    <message>
        <source>ラベル設定ファイルの情報に不正値が含まれていました。正常な情報のみ反映しました。</source>
        <translation>The label setting file contained invalid values. Only the valid information was applied.</translation>
    </message>
    <message>
        <source>ラベル設定ファイルに重複したMACアドレスがありました。先に記述されているMACアドレスの情報を反映しました。</source>
        <translation>The label setting file contained a duplicate MAC address. The information of the MAC address written first was applied.</translation>
    </message>
    <message>
        <source>&lt;%1&gt; のワードクロックがUnlockになりました。</source>
        <translation>The word clock of &lt;%1&gt; is unlocked.</translation>
    </message>
    <message>
        <source>&lt;%1&gt; のワードクロックがLockしました。</source>
        <translation>The word clock of &lt;%1&gt; is locked.</translation>
    </message>
    <message>
        <source>&lt;%1&gt; のPrimaryポートがリンクダウンしました。DanteはSecondaryポートのみで動作中です。</source>
        <translation>The primary port of &lt;%1&gt; linked down. Dante is running on the secondary port only.</translation>
    </message>
    <message>
        <source>&lt;%1&gt; のSecondaryポートがリンクダウンしました。DanteはPrimaryポートのみで動作中です。</source>
        <translation>The secondary port of &lt;%1&gt; linked down. Dante is running on the primary port only.</translation>
    </message>
    <message>
        <source>&lt;%1&gt; のPrimaryポートがリンクアップしました。</source>
        <translation>The primary port of &lt;%1&gt; linked up.</translation>
    </message>
    <message>
        <source>&lt;%1&gt; のSecondaryポートがリンクアップしました。</source>
        <translation>The secondary port of &lt;%1&gt; linked up.</translation>
    </message>
    <message>
        <source>&lt;%1&gt; のDanteモジュールがSafeモードで起動しています。</source>
        <translation>The Dante module of &lt;%1&gt; has started in safe mode.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)の受光レベルが弱すぎます。</source>
        <translation>The optical receive level on port(%1) of the Kalvex switch is too weak.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)の受光レベルが強すぎます。</source>
        <translation>The optical receive level on port(%1) of the Kalvex switch is too strong.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)の受光レベルが正常に戻りました。</source>
        <translation>The optical receive level on port(%1) of the Kalvex switch is back to normal.</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)の送信負荷が高くなっています。(QoS送信キュー:%2)</source>
        <translation>The send load on port(%1) of the Kalvex switch is high. (QoS send queue:%2)</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)の送信負荷が上限に達しました。(QoS送信キュー:%2)</source>
        <translation>The send load on port(%1) of the Kalvex switch has reached its limit. (QoS send queue:%2)</translation>
    </message>
    <message>
        <source>カルベクススイッチのポート(%1)の送信負荷が正常に戻りました。(QoS送信キュー:%2)</source>
        <translation>The send load on port(%1) of the Kalvex switch is back to normal. (QoS send queue:%2)</translation>
    </message>
    <message>
        <source>10Mbps</source>
        <translation>10Mbps</translation>
    </message>
    <message>
        <source>100Mbps</source>
        <translation>100Mbps</translation>
    </message>
    <message>
        <source>1000Mbps</source>
        <translation>1000Mbps</translation>
    </message>
    <message>
        <source>日時</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>通知内容</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>履歴</source>
        <translation>History</translation>
    </message>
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
        <source>スナップショット機能が動作中です。中断して実行してもよろしいですか？</source>
        <translation>The snapshot function is running. Interrupt it and go on?</translation>
    </message>
    <message>
        <source>VRD1シリーズがネットワーク上にないため、スナップショットを作成できません。</source>
        <translation>No VRD1 series switch is on the network, so no snapshot can be created.</translation>
    </message>
    <message>
        <source>現在のスナップショットを初期化しますか？</source>
        <translation>Initialize the current snapshot?</translation>
    </message>
    <message>
        <source>スナップショットファイルが開けませんでした。</source>
        <translation>The snapshot file could not be opened.</translation>
    </message>
    <message>
        <source>スナップショットがありません。スナップショットボタンをクリックしてスナップショットを作成してください。</source>
        <translation>There is no snapshot. Click the snapshot button to create one.</translation>
    </message>
    <message>
        <source>ファイルがありません。</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>通常のファイルではありません（フォルダ、デバイス、パイプなど）。</source>
        <translation>It is not a regular file (a folder, a device, a pipe or the like).</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます（上限 %1 MB）。</source>
        <translation>The file is too large (the limit is %1 MB).</translation>
    </message>
    <message>
        <source>ファイルを読み込めません。</source>
        <translation>The file cannot be read.</translation>
    </message>
    <message>
        <source>UTF-8 のテキストではありません。</source>
        <translation>It is not UTF-8 text.</translation>
    </message>
    <message>
        <source>ファイルが途中で切れています。</source>
        <translation>The file is cut off.</translation>
    </message>
    <message>
        <source>%1 行目の値が不正です。</source>
        <translation>Line %1 has an invalid value.</translation>
    </message>
    <message>
        <source>不正な値の行があります。</source>
        <translation>A line has an invalid value.</translation>
    </message>
    <message>
        <source>%1 行目の MAC アドレスは既に出ています。</source>
        <translation>The MAC address on line %1 occurs earlier in the file.</translation>
    </message>
    <message>
        <source>同じ MAC アドレスの行が二つあります。</source>
        <translation>Two lines have the same MAC address.</translation>
    </message>
    <message>
        <source>作業ファイルに書き込めません。</source>
        <translation>The working file cannot be written.</translation>
    </message>
    <message>
        <source>%1 を移動できませんでした。</source>
        <translation>%1 could not be moved.</translation>
    </message>
    <message>
        <source>元のファイルは %1 にあります。</source>
        <translation>The original file is kept as %1.</translation>
    </message>
    <message>
        <source>設定ファイルを読み込めないため、初期設定で起動します。</source>
        <translation>The settings file cannot be read; the program starts with the default settings.</translation>
    </message>
    <message>
        <source>スナップショットファイルではありません。</source>
        <translation>It is not a snapshot file.</translation>
    </message>
    <message>
        <source>ラベル設定ファイルではありません。</source>
        <translation>It is not a label setting file.</translation>
    </message>
    <message>
        <source>スナップショットファイルを読み込めないため、スナップショットなしで起動します。</source>
        <translation>The snapshot file cannot be read; the program starts without a snapshot.</translation>
    </message>
    <message>
        <source>スナップショットファイルを保存できませんでした。</source>
        <translation>The snapshot file could not be saved.</translation>
    </message>
    <message>
        <source>ラベル設定ファイルの保存に失敗しました。</source>
        <translation>Saving the label setting file failed.</translation>
    </message>
    <message>
        <source>ラベル設定ファイルを開けませんでした。</source>
        <translation>The label setting file could not be opened.</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>スナップショットファイル(*.tss)</source>
        <translation>Snapshot file (*.tss)</translation>
    </message>
    <message>
        <source>ラベル設定ファイルのエクスポート</source>
        <translation>Export the label setting file</translation>
    </message>
    <message>
        <source>ラベル設定ファイルのインポート</source>
        <translation>Import a label setting file</translation>
    </message>
    <message>
        <source>ラベル設定ファイル(*.tsl)</source>
        <translation>Label setting file (*.tsl)</translation>
    </message>
    <message>
        <source>Dante Controllerが見つかりません。Dante Controllerをインストールしてください。</source>
        <translation>Dante Controller was not found. Please install Dante Controller.</translation>
    </message>
    <message>
        <source>IPアドレスが不正なためWeb設定画面を開けません。</source>
        <translation>The IP address is invalid, so the web settings page cannot be opened.</translation>
    </message>
    <message>
        <source>ネットワーク設定のプログラムが見つかりません。%1 のいずれかをインストールしてください。</source>
        <translation>No network settings program was found. Please install one of %1.</translation>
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
    <message>
        <source>ラベル設定ファイルを保存できませんでした。変更は表示されたままですが、ファイルには保存されていないため、このままアプリを終了すると失われます。データフォルダの空き容量と書き込み権限を確認してください。変更は、次にラベル設定を保存できたときに一緒に保存されます。</source>
        <translation>The label setting file could not be saved. The change is still shown, but it is not in the file and is lost if the application is closed now. Check the free space and the write permission of the data folder. The change is saved together with the next label setting that can be saved.</translation>
    </message>
    <message>
        <source>スナップショットファイルを保存できませんでした。ファイルは更新されていません。入力したコメントは表示されたままで、次にスナップショットファイルを保存できたときに一緒に保存されますが、このままアプリを終了すると失われます。データフォルダの空き容量と書き込み権限を確認してください。

理由: %1</source>
        <translation>The snapshot file could not be saved. The file was not updated. The comments entered are still shown and are saved together with the next snapshot file that can be saved, but they are lost if the application is closed now. Check the free space and the write permission of the data folder.

Reason: %1</translation>
    </message>
    <message>
        <source>アダプター %1 でスイッチを検索できません。キャプチャを開けませんでした (%2)。</source>
        <translation>No switches can be searched for on adapter %1: the capture could not be opened (%2).</translation>
    </message>
    <message>
        <source>sudo が使えるなら tools/start.sh を実行してください。使えないなら、root 所有のチェックアウトから権限を与えるよう管理者に頼み (root で /usr/local/src に clone し、そこで tools/setup-deps.sh、cmake --preset default &amp;&amp; cmake --build build --target Tessaline、tools/grant-capture.sh %1 を実行)、ログインし直してからそのチェックアウトの build/bin/Tessaline を起動してください。</source>
        <translation>With sudo, run tools/start.sh. Without it, ask an administrator to grant the right from a root-owned checkout (as root: clone into /usr/local/src, there run tools/setup-deps.sh, cmake --preset default &amp;&amp; cmake --build build --target Tessaline, and tools/grant-capture.sh %1), then log in again and start that checkout&apos;s build/bin/Tessaline.</translation>
    </message>
    <message>
        <source>このユーザーにはキャプチャの権限がありません。%1</source>
        <translation>This user may not capture. %1</translation>
    </message>
    <message>
        <source>このユーザーはキャプチャグループに加わっていますが、このログインはその前に始まりました。ログアウトしてログインし直してから、ウィンドウを起動してください。</source>
        <translation>This user is in the capture group, but this login began before it joined. Log out and in again, then start the window.</translation>
    </message>
    <message>
        <source>キャプチャヘルパーがインストールされていません。%1</source>
        <translation>The capture helper is not installed. %1</translation>
    </message>
    <message>
        <source>インストールされているキャプチャヘルパーは別のビルドのものです。%1</source>
        <translation>The installed capture helper is of another build. %1</translation>
    </message>
    <message>
        <source>インストールされているキャプチャヘルパーは別のビルドのものです (%1)。%2</source>
        <translation>The installed capture helper is of another build (%1). %2</translation>
    </message>
    <message>
        <source>root 所有のチェックアウトのビルド</source>
        <translation>a root-owned checkout&apos;s build</translation>
    </message>
    <message>
        <source>%1 のビルド</source>
        <translation>the build of %1</translation>
    </message>
    <message>
        <source>%1 にインストール</source>
        <translation>installed %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>sudo が使えるなら、tools/start.sh がこのビルドのヘルパーをインストールします。使えないなら、root 所有のチェックアウトで権限を与え直すよう管理者に頼み (root でそこで tools/grant-capture.sh %1 を実行。そのチェックアウトのビルドがインストールし直されます)、そのチェックアウトの build/bin/Tessaline を起動してください。</source>
        <translation>With sudo, tools/start.sh installs this build&apos;s. Without it, ask an administrator to grant again in the root-owned checkout (as root, there: tools/grant-capture.sh %1; that installs the checkout&apos;s build again), then start that checkout&apos;s build/bin/Tessaline.</translation>
    </message>
    <message>
        <source>アダプターが見つかりません。接続するか、別のアダプターを選んでください。</source>
        <translation>The adapter is not there. Connect it, or choose another adapter.</translation>
    </message>
    <message>
        <source>アダプター %1 のキャプチャが止まりました (%2)。</source>
        <translation>The capture on adapter %1 stopped (%2).</translation>
    </message>
    <message>
        <source>ウィンドウはそのヘルパーを終了し、新しいヘルパーを起動します。キャプチャが戻ると、この通知は消えます。</source>
        <translation>The window ends that helper and starts a new one; this notice goes once the capture is back.</translation>
    </message>
    <message>
        <source>新しいヘルパーも続けて止まりました。ウィンドウは新しいヘルパーを起動し続けますが、その間隔は次第に長くなります。マシンが過負荷になっていないか、ヘルパーを止めているもの (メモリ不足、他のプログラム) がないかを確かめてください。直らなければ、ウィンドウを起動し直すか、ログインし直してください。キャプチャが戻ると、この通知は消えます。</source>
        <translation>The new helpers stopped as well, one after another. The window goes on starting new ones, less and less often. Check whether the machine is overloaded, or whether something stops the helper (low memory, another program); if that does not help, start the window again, or log in again. This notice goes once the capture is back.</translation>
    </message>
    <message>
        <source>アダプター %1 のキャプチャが止まっていました (%2)。%3 に戻りました。</source>
        <translation>The capture on adapter %1 was lost (%2); it was back at %3.</translation>
    </message>
    <message>
        <source>括弧内の理由を確かめてください。アダプターのことなら接続するか別のアダプターを選び、キャプチャヘルパーのことなら sudo で tools/start.sh を実行するか、管理者に権限を与え直してもらってください。</source>
        <translation>See the reason in parentheses. If it names the adapter, connect it or choose another one; if it names the capture helper, run tools/start.sh with sudo, or ask an administrator to grant the right again.</translation>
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
    <message>
        <source>.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
