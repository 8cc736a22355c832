<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QObject</name>
    <message>
        <source>${APP_NAME} runs already</source>
        <translation>${APP_NAME} läuft bereits</translation>
    </message>
    <message>
        <source>It seems that ${APP_NAME} runs already&lt;br/&gt;Activating ${APP_NAME} window ...</source>
        <translation>${APP_NAME} scheint bereits zu laufen&lt;br/&gt;Das Fenster von ${APP_NAME} wird aktiviert ...</translation>
    </message>
    <message>
        <source>Cannot activate ${APP_NAME}</source>
        <translation>${APP_NAME} kann nicht aktiviert werden</translation>
    </message>
    <message>
        <source>SSL required</source>
        <translation>SSL erforderlich</translation>
    </message>
    <message>
        <source>Failed to start ${APP_NAME}:&lt;br/&gt;This system does not support OpenSSL.</source>
        <translation>${APP_NAME} konnte nicht starten:&lt;br/&gt;Dieses System unterstützt OpenSSL nicht.</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
</context>
<context>
    <name>R9Application</name>
    <message>
        <source>About to delete a large amount of files</source>
        <translation>Viele Dateien werden gelöscht</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;If you proceed with this synchronisation, you will delete %1 of the files in your online safe '%2'. This may happen because you unintentionally &lt;ul&gt;&lt;li&gt;deleted these files from your computer&lt;/li&gt;&lt;li&gt;renamed a synced folder containing a large amount of files&lt;/li&gt;&lt;li&gt;moved a synced folder containing a large amount of files&lt;/li&gt;&lt;/ul&gt;&lt;/b&gt;&lt;/p&gt;&lt;p&gt;If you rename or move a synced folder, the sync client will proceed to delete all files in it and then upload these to the new location. You will find more information about how to move or rename synced folders on our &lt;a href=&quot;${URL_TOO_MANY_FILES}&quot;&gt;website&lt;/a&gt;.&lt;/p&gt;&lt;p&gt;Are you sure that you want to proceed with the synchronisation and delete %1 of your '%2' files?&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Wenn Sie mit dieser Synchronisation fortfahren, löschen Sie %1 der Dateien in Ihrem Online-Safe '%2'. Das kann passieren, weil Sie versehentlich &lt;ul&gt;&lt;li&gt;diese Dateien auf Ihrem Computer gelöscht haben&lt;/li&gt;&lt;li&gt;einen synchronisierten Ordner mit vielen Dateien umbenannt haben&lt;/li&gt;&lt;li&gt;einen synchronisierten Ordner mit vielen Dateien verschoben haben&lt;/li&gt;&lt;/ul&gt;&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Wenn Sie einen synchronisierten Ordner umbenennen oder verschieben, löscht der Sync-Client alle Dateien darin und lädt sie danach an den neuen Ort hoch. Mehr dazu, wie Sie synchronisierte Ordner verschieben oder umbenennen, finden Sie auf unserer &lt;a href=&quot;${URL_TOO_MANY_FILES}&quot;&gt;Website&lt;/a&gt;.&lt;/p&gt;&lt;p&gt;Möchten Sie die Synchronisation wirklich fortsetzen und %1 Ihrer '%2'-Dateien löschen?&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Do not show this dialog in the future</source>
        <translation>Diesen Dialog nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Check version</source>
        <translation>Version wird geprüft</translation>
    </message>
    <message>
        <source>Client version is up to date</source>
        <translation>Die Client-Version ist aktuell</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Network Problem</source>
        <translation>Netzwerkproblem</translation>
    </message>
</context>
</TS>
