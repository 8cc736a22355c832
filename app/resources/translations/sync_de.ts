<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About ${APP_NAME}</source>
        <comment>s</comment>
        <translation>Über ${APP_NAME}</translation>
    </message>
    <message>
        <source>      Version: ${APP_VERSION} ${APP_DEVSTAGE}
      Built: ${BUILD_DATE} ${BUILD_TIME}
      Build: ${APP_REV}</source>
        <translation>      Version: ${APP_VERSION} ${APP_DEVSTAGE}
      Erstellt: ${BUILD_DATE} ${BUILD_TIME}
      Build: ${APP_REV}</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>ActivityProgressBarView</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
</context>
<context>
    <name>ActivityStatusView</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>[status]</source>
        <translation>[status]</translation>
    </message>
    <message>
        <source>See: %1</source>
        <translation>Siehe: %1</translation>
    </message>
</context>
<context>
    <name>AddSettingFileSafeView</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
</context>
<context>
    <name>AddSettingView</name>
    <message>
        <source>Add New Setting</source>
        <translation>Neue Einstellung hinzufügen</translation>
    </message>
    <message>
        <source>Select the space - Team-Space or Private Safe - you would like to synchronize. In the next step, you will be able to configure advanced settings for the new item.</source>
        <translation>Wählen Sie den Bereich (Team-Bereich oder privater Safe) zum Synchronisieren. Erweiterte Einstellungen folgen danach.</translation>
    </message>
    <message>
        <source>Loading filesafe list...</source>
        <translation>Liste der Datei-Safes wird geladen ...</translation>
    </message>
    <message>
        <source>Folder in Safe:</source>
        <translation>Ordner im Safe:</translation>
    </message>
    <message>
        <source>Complete Folder Structure</source>
        <translation>Gesamte Ordnerstruktur</translation>
    </message>
    <message>
        <source>Select Specific Folder</source>
        <translation>Bestimmten Ordner auswählen</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Local Folder:</source>
        <translation>Lokaler Ordner:</translation>
    </message>
    <message>
        <source>&lt;b&gt;Synchronization&lt;/b&gt;</source>
        <translation>&lt;b&gt;Synchronisation&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Please select this option to synchronise your folder keep it updated.</source>
        <translation>Wählen Sie diese Option, um Ihren Ordner zu synchronisieren und aktuell zu halten.</translation>
    </message>
    <message>
        <source>Automatic synchronization</source>
        <translation>Automatische Synchronisation</translation>
    </message>
    <message>
        <source>&lt;b&gt;Local Encryption&lt;/b&gt;</source>
        <translation>&lt;b&gt;Lokale Verschlüsselung&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Please select this option to encrypt the data on your local storage. The locally stored data will be available only while the application is running.</source>
        <translation>Wählen Sie diese Option, um die Daten auf Ihrem lokalen Speicher zu verschlüsseln. Die lokal gespeicherten Daten sind nur verfügbar, solange die Anwendung läuft.</translation>
    </message>
    <message>
        <source>►</source>
        <translation>►</translation>
    </message>
    <message>
        <source>&lt;b&gt;Read more&lt;/b&gt;</source>
        <translation>&lt;b&gt;Mehr erfahren&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Local encryption</source>
        <translation>Lokale Verschlüsselung</translation>
    </message>
    <message>
        <source>I understand this functionality</source>
        <translation>Ich habe diese Funktion verstanden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Introduction to Local Encryption</source>
        <translation>Einführung in die lokale Verschlüsselung</translation>
    </message>
    <message>
        <source>As an extra layer of security, the ${APP_NAME} is now able to store data on your machine in an encrypted form. Before you proceed to set up a locally encrypted folder, please carefully read through the information below and on the next page.</source>
        <translation>Als zusätzliche Sicherheitsebene kann ${APP_NAME} Daten jetzt verschlüsselt auf Ihrem Computer speichern. Bevor Sie einen lokal verschlüsselten Ordner einrichten, lesen Sie bitte die folgenden Informationen und die der nächsten Seite sorgfältig durch.</translation>
    </message>
    <message>
        <source>Locally encrypted data will only be available in a readable, unencrypted format when the ${APP_NAME} is running, so it is highly recommended to allow the client to start automatically when your computer performs a startup. Furthermore, despite the fact that every measure has been taken to ensure that the encryption is efficient, it may cause slower operations on SSD (solid-state drives).</source>
        <translation>Lokal verschlüsselte Daten sind nur dann in lesbarer, unverschlüsselter Form verfügbar, wenn ${APP_NAME} läuft. Es wird daher dringend empfohlen, den Client beim Hochfahren Ihres Computers automatisch starten zu lassen. Obwohl alles getan wurde, damit die Verschlüsselung effizient arbeitet, kann sie Vorgänge auf SSDs (Solid-State-Drives) verlangsamen.</translation>
    </message>
    <message>
        <source>What happens if I forget the password to my local user account?</source>
        <translation>Was passiert, wenn ich das Passwort meines lokalen Benutzerkontos vergesse?</translation>
    </message>
    <message>
        <source>You lose access to the local copy of your data if you forget the password you are using to log on to your computer. The data will however still be accessible to you if you log in to your online ${SERVICE_NAME} account.</source>
        <translation>Wenn Sie das Passwort vergessen, mit dem Sie sich an Ihrem Computer anmelden, verlieren Sie den Zugriff auf die lokale Kopie Ihrer Daten. Die Daten bleiben jedoch zugänglich, wenn Sie sich bei Ihrem Online-Konto von ${SERVICE_NAME} anmelden.</translation>
    </message>
    <message>
        <source>Can other users of my computer access my encrypted files?</source>
        <translation>Können andere Benutzer meines Computers auf meine verschlüsselten Dateien zugreifen?</translation>
    </message>
    <message>
        <source>Other users of your computer will not have access to your data unless you provide them with your user account password. This also means that synchronizing the data to a NAS (network-attached-storage) or to a USB stick will make the data inaccessible on other machines.</source>
        <translation>Andere Benutzer Ihres Computers haben keinen Zugriff auf Ihre Daten, solange Sie ihnen nicht das Passwort Ihres Benutzerkontos geben. Das bedeutet auch, dass Daten, die Sie auf ein NAS (Network Attached Storage) oder einen USB-Stick synchronisieren, auf anderen Rechnern nicht lesbar sind.</translation>
    </message>
    <message>
        <source>Do I need to be online to access my locally encrypted data?</source>
        <translation>Muss ich online sein, um auf meine lokal verschlüsselten Daten zuzugreifen?</translation>
    </message>
    <message>
        <source>Only if you want it that way. With the setting &quot;Allow access to encrypted files when not logged in&quot; (off unless you turn it on) you can open, read and work with your files while you are offline; without it they are available only while you are logged in to ${SERVICE_NAME}.</source>
        <translation>Nur wenn Sie es so wollen. Mit der Einstellung „Zugriff auf verschlüsselte Dateien ohne Anmeldung erlauben“ (ausgeschaltet, solange Sie sie nicht einschalten) können Sie Ihre Dateien auch offline öffnen, lesen und bearbeiten; ohne sie sind die Dateien nur verfügbar, solange Sie bei ${SERVICE_NAME} angemeldet sind.</translation>
    </message>
    <message>
        <source>Which parts of my ${SERVICE_NAME} can I encrypt locally?</source>
        <translation>Welche Teile meines ${SERVICE_NAME} kann ich lokal verschlüsseln?</translation>
    </message>
    <message>
        <source>When you sync a new safe (either your private safe or a team safe) you can decide whether you want to set up a normal folder or a locally encrypted folder. Be aware that once you have set up the local folder for a certain part of your ${SERVICE_NAME}, you cannot change its settings.</source>
        <translation>Wenn Sie einen neuen Safe synchronisieren (Ihren privaten Safe oder einen Team-Safe), können Sie entscheiden, ob Sie einen normalen oder einen lokal verschlüsselten Ordner einrichten. Beachten Sie: Sobald Sie den lokalen Ordner für einen Teil Ihres ${SERVICE_NAME} eingerichtet haben, können Sie seine Einstellungen nicht mehr ändern.</translation>
    </message>
    <message>
        <source>How will my files appear if I set up a locally encrypted folder?</source>
        <translation>Wie erscheinen meine Dateien, wenn ich einen lokal verschlüsselten Ordner einrichte?</translation>
    </message>
    <message>
        <source>If you set up a locally encrypted folder, the data in it is decrypted while the ${APP_NAME} runs in your desktop session, after you have unlocked your computer with your password. To you, the locally encrypted folder and files will appear normal: You can open, read and edit your files as before.</source>
        <translation>Wenn Sie einen lokal verschlüsselten Ordner einrichten, werden die Daten darin entschlüsselt, solange ${APP_NAME} in Ihrer Desktop-Sitzung läuft, nachdem Sie Ihren Computer mit Ihrem Passwort entsperrt haben. Für Sie erscheinen der lokal verschlüsselte Ordner und die Dateien ganz normal: Sie können Ihre Dateien wie gewohnt öffnen, lesen und bearbeiten.</translation>
    </message>
    <message>
        <source>What’s the added value to local encryption?</source>
        <translation>Welchen Mehrwert bietet die lokale Verschlüsselung?</translation>
    </message>
    <message>
        <source>If someone steals your computer, removes the hard drive from it and installs it in another machine, they would normally be able to access your data. This is not possible with locally encrypted data because the decryption key is stored securely on this computer, under your user account.</source>
        <translation>Wenn jemand Ihren Computer stiehlt, die Festplatte ausbaut und in einen anderen Rechner einbaut, könnte er normalerweise auf Ihre Daten zugreifen. Bei lokal verschlüsselten Daten ist das nicht möglich, da der Schlüssel zum Entschlüsseln sicher auf diesem Computer in Ihrem Benutzerkonto gespeichert ist.</translation>
    </message>
    <message>
        <source>How is the data encrypted locally?</source>
        <translation>Wie werden die Daten lokal verschlüsselt?</translation>
    </message>
    <message>
        <source>The data is encrypted by an AES 128bit encryption.</source>
        <translation>Die Daten werden mit AES (128 Bit) verschlüsselt.</translation>
    </message>
    <message>
        <source>Can I encrypt a folder locally and later make it into a normal folder?</source>
        <translation>Kann ich einen Ordner lokal verschlüsseln und später in einen normalen Ordner umwandeln?</translation>
    </message>
    <message>
        <source>No, once a folder is set up as encrypted, it cannot be changed back to non-encrypted and vice-versa. As a workaround, you can create a new sync configuration.</source>
        <translation>Nein. Ein als verschlüsselt eingerichteter Ordner kann nicht wieder in einen unverschlüsselten umgewandelt werden und umgekehrt. Sie können stattdessen eine neue Synchronisationseinstellung anlegen.</translation>
    </message>
    <message>
        <source>Where are the keys to decrypt my data stored?</source>
        <translation>Wo werden die Schlüssel zum Entschlüsseln meiner Daten gespeichert?</translation>
    </message>
    <message>
        <source>The encryption keys are stored securely on your user account on your computer. Specifically, they are stored in your desktop keyring (Secret Service) and are not sent to the ${SERVICE_NAME} server.</source>
        <translation>Die Schlüssel werden sicher in Ihrem Benutzerkonto auf Ihrem Computer gespeichert, genauer gesagt in Ihrem Desktop-Schlüsselbund (Secret Service). Sie werden nicht an den Server von ${SERVICE_NAME} gesendet.</translation>
    </message>
    <message>
        <source>The list of file safes could not be loaded.</source>
        <translation>Die Liste der Datei-Safes konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Select local folder to synchronize</source>
        <translation>Lokalen Ordner zum Synchronisieren auswählen</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>The folders of the file safe could not be loaded: %1</source>
        <translation>Die Ordner des Datei-Safes konnten nicht geladen werden: %1</translation>
    </message>
    <message>
        <source>Failed to add settings for filesafe %1</source>
        <translation>Die Einstellungen für den Datei-Safe %1 konnten nicht hinzugefügt werden</translation>
    </message>
    <message>
        <source>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the file safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by &lt;b&gt;yourself&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Do you want to replace that synchronization setting?</source>
        <translation>Der lokale Ordner „%1“ &lt;ul&gt;&lt;li&gt;wird bereits synchronisiert&lt;/li&gt;&lt;li&gt;oder enthält einen Ordner, der synchronisiert wird,&lt;/li&gt;&lt;li&gt;oder liegt in einem Ordner, der synchronisiert wird,&lt;/li&gt;&lt;/ul&gt;und zwar mit dem Datei-Safe &lt;b&gt;„%2“&lt;/b&gt;, den &lt;b&gt;Sie selbst&lt;/b&gt; verwenden. &lt;br/&gt;&lt;br/&gt;Möchten Sie diese Synchronisationseinstellung ersetzen?</translation>
    </message>
    <message>
        <source>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the file safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by ${SERVICE_NAME} user &lt;b&gt;&quot;%3&quot;&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Do you want to replace that synchronization setting?</source>
        <translation>Der lokale Ordner „%1“ &lt;ul&gt;&lt;li&gt;wird bereits synchronisiert&lt;/li&gt;&lt;li&gt;oder enthält einen Ordner, der synchronisiert wird,&lt;/li&gt;&lt;li&gt;oder liegt in einem Ordner, der synchronisiert wird,&lt;/li&gt;&lt;/ul&gt;und zwar mit dem Datei-Safe &lt;b&gt;„%2“&lt;/b&gt;, den der Benutzer &lt;b&gt;„%3“&lt;/b&gt; von ${SERVICE_NAME} verwendet. &lt;br/&gt;&lt;br/&gt;Möchten Sie diese Synchronisationseinstellung ersetzen?</translation>
    </message>
    <message>
        <source>The local folder does not exist:
    %1
Create it?</source>
        <translation>Der lokale Ordner existiert nicht:
    %1
Möchten Sie ihn erstellen?</translation>
    </message>
    <message>
        <source>Cannot create folder:
%1</source>
        <translation>Ordner kann nicht erstellt werden:
%1</translation>
    </message>
    <message>
        <source>Failed to remove settings for filesafe %1</source>
        <translation>Die Einstellungen für den Datei-Safe %1 konnten nicht entfernt werden</translation>
    </message>
</context>
<context>
    <name>AdvancedStorageLocationView</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>${APP_NAME} default folder:</source>
        <translation>${APP_NAME}-Standardordner:</translation>
    </message>
    <message>
        <source>[default_path]</source>
        <translation>[default_path]</translation>
    </message>
    <message>
        <source>Change local default ${APP_NAME} folder...</source>
        <translation>Lokalen Standardordner von ${APP_NAME} ändern ...</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>File Safe</source>
        <translation>Datei-Safe</translation>
    </message>
    <message>
        <source>Local Folder</source>
        <translation>Lokaler Ordner</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Verschlüsselt</translation>
    </message>
    <message>
        <source>Your synchronized folders will be set up in &apos;%1&apos;.&lt;br/&gt;Click here to choose a different base folder for all your synchronized folders</source>
        <translation>Ihre synchronisierten Ordner werden in „%1“ angelegt.&lt;br/&gt;Klicken Sie hier, um einen anderen Basisordner für alle synchronisierten Ordner zu wählen</translation>
    </message>
    <message>
        <source>Select new ${APP_NAME} default folder</source>
        <translation>Neuen Standardordner für ${APP_NAME} auswählen</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>The file safes &quot;%1&quot; and &quot;%2&quot; would share the folder &quot;%3&quot;. &lt;br/&gt;Please choose different folders.</source>
        <translation>Die Datei-Safes „%1“ und „%2“ würden den Ordner „%3“ gemeinsam nutzen. &lt;br/&gt;Bitte wählen Sie unterschiedliche Ordner.</translation>
    </message>
    <message>
        <source>Folder already used!</source>
        <translation>Ordner wird bereits verwendet!</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Failed to add settings for filesafe %1</source>
        <translation>Die Einstellungen für den Datei-Safe %1 konnten nicht hinzugefügt werden</translation>
    </message>
    <message>
        <source>Failed to create folder:
%1</source>
        <translation>Der Ordner konnte nicht erstellt werden:
%1</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Crash detected</source>
        <translation>Absturz erkannt</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Your last ${APP_NAME} session quit unexpectedly. Do you want to send us the crash report to help us improving ${APP_NAME}? The crash report does not contain any personal data from your ${SERVICE_NAME}.&lt;br/&gt;&lt;br/&gt;Clicking &quot;YES&quot; forwards you to the crash report. Please send the file ending in &quot;.dmp&quot; by e-mail to &lt;a href=&quot;mailto:${SUPPORT_EMAIL}?subject=Crash%20Dump%20Report&quot;&gt;${SUPPORT_EMAIL}&lt;/a&gt;.</source>
        <translation>Ihre letzte Sitzung von ${APP_NAME} wurde unerwartet beendet. Möchten Sie uns den Absturzbericht senden, um ${APP_NAME} zu verbessern? Der Absturzbericht enthält keine persönlichen Daten aus Ihrem ${SERVICE_NAME}.&lt;br/&gt;&lt;br/&gt;Mit „Ja“ gelangen Sie zum Absturzbericht. Bitte senden Sie die Datei mit der Endung „.dmp“ per E-Mail an &lt;a href=&quot;mailto:${SUPPORT_EMAIL}?subject=Crash%20Dump%20Report&quot;&gt;${SUPPORT_EMAIL}&lt;/a&gt;.</translation>
    </message>
</context>
<context>
    <name>CreateViewEditPasswordDialog</name>
    <message>
        <source>Add password</source>
        <translation>Passwort hinzufügen</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Suggest</source>
        <translation>Vorschlagen</translation>
    </message>
    <message>
        <source>Web Address</source>
        <translation>Webadresse</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>[errortext]</source>
        <translation>[errortext]</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save and add another</source>
        <translation>Speichern und weiteres hinzufügen</translation>
    </message>
    <message>
        <source>Password Entry</source>
        <translation>Passworteintrag</translation>
    </message>
    <message>
        <source>Edit password</source>
        <translation>Passwort bearbeiten</translation>
    </message>
    <message>
        <source>truncated</source>
        <translation>gekürzt</translation>
    </message>
    <message>
        <source>Invalid Data</source>
        <translation>Ungültige Daten</translation>
    </message>
    <message>
        <source>You entered invalid data</source>
        <translation>Sie haben ungültige Daten eingegeben</translation>
    </message>
    <message>
        <source>Unable to copy password</source>
        <translation>Passwort kann nicht kopiert werden</translation>
    </message>
    <message>
        <source>The Password field is empty!</source>
        <translation>Das Feld „Passwort“ ist leer!</translation>
    </message>
    <message>
        <source>Unable to copy username</source>
        <translation>Benutzername kann nicht kopiert werden</translation>
    </message>
    <message>
        <source>The Username field is empty!</source>
        <translation>Das Feld „Benutzername“ ist leer!</translation>
    </message>
    <message>
        <source>Copied to clipboard</source>
        <translation>In die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Unable to open address</source>
        <translation>Adresse kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>The Web Address field is empty!</source>
        <translation>Das Feld „Webadresse“ ist leer!</translation>
    </message>
    <message>
        <source>Opening Web Address in browser</source>
        <translation>Webadresse wird im Browser geöffnet</translation>
    </message>
    <message>
        <source>Unable to save password</source>
        <translation>Das Passwort konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Unable to edit password</source>
        <translation>Das Passwort konnte nicht geändert werden</translation>
    </message>
</context>
<context>
    <name>DebugDialog</name>
    <message>
        <source>Debug Settings</source>
        <translation>Debug-Einstellungen</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Log Level:</source>
        <translation>Protokollstufe:</translation>
    </message>
    <message>
        <source>Log File:</source>
        <translation>Protokolldatei:</translation>
    </message>
    <message>
        <source>Show Location</source>
        <translation>Speicherort anzeigen</translation>
    </message>
    <message>
        <source>Log Dialog</source>
        <translation>Protokollfenster</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Communication</source>
        <translation>Kommunikation</translation>
    </message>
    <message>
        <source>Log Traffic</source>
        <translation>Datenverkehr protokollieren</translation>
    </message>
    <message>
        <source>Log the network traffic in detail.</source>
        <translation>Den Netzwerkverkehr ausführlich protokollieren.</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>Ignore SSL Errors</source>
        <translation>SSL-Fehler ignorieren</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>Crash:</source>
        <translation>Absturz:</translation>
    </message>
    <message>
        <source>Crash</source>
        <translation>Absturz auslösen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>FileSyncSettingsView</name>
    <message>
        <source>Create or add a folder to the list of folders to be synchronized ...</source>
        <translation>Einen Ordner erstellen oder zur Liste der zu synchronisierenden Ordner hinzufügen ...</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Don&apos;t synchronize the selected folder anymore ...</source>
        <translation>Den ausgewählten Ordner nicht mehr synchronisieren ...</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Remove all entries from this list. No folder will be synchronized anymore. The contents of the currently synchronized folders will not be deleted.</source>
        <translation>Alle Einträge aus dieser Liste entfernen. Danach wird kein Ordner mehr synchronisiert. Der Inhalt der bisher synchronisierten Ordner wird nicht gelöscht.</translation>
    </message>
    <message>
        <source>Remove all ...</source>
        <translation>Alle entfernen ...</translation>
    </message>
    <message>
        <source>File Safe:</source>
        <translation>Datei-Safe:</translation>
    </message>
    <message>
        <source>[icon]</source>
        <translation>[icon]</translation>
    </message>
    <message>
        <source>[safe_name]</source>
        <translation>[safe_name]</translation>
    </message>
    <message>
        <source>Role:</source>
        <translation>Rolle:</translation>
    </message>
    <message>
        <source>RoleName</source>
        <translation>RoleName</translation>
    </message>
    <message>
        <source>Folder in Safe:</source>
        <translation>Ordner im Safe:</translation>
    </message>
    <message>
        <source>[safe_path]</source>
        <translation>[safe_path]</translation>
    </message>
    <message>
        <source>Local Folder:</source>
        <translation>Lokaler Ordner:</translation>
    </message>
    <message>
        <source>[local_path]</source>
        <translation>[local_path]</translation>
    </message>
    <message>
        <source>Synchronization</source>
        <translation>Synchronisation</translation>
    </message>
    <message>
        <source>Automatically</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Synchronize this folder now ...</source>
        <translation>Diesen Ordner jetzt synchronisieren ...</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>Synchronisieren</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Show &apos;%1&apos; in File Manager</source>
        <translation>„%1“ im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Add Setting</source>
        <translation>Einstellung hinzufügen</translation>
    </message>
    <message>
        <source>Delete Setting</source>
        <translation>Einstellung löschen</translation>
    </message>
    <message>
        <source>Cancel Sync</source>
        <translation>Synchronisation abbrechen</translation>
    </message>
    <message>
        <source>Synchronized Folders</source>
        <translation>Synchronisierte Ordner</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Do you want to remove
    %1
from the list of synchronized folders?</source>
        <translation>Möchten Sie
    %1
aus der Liste der synchronisierten Ordner entfernen?</translation>
    </message>
    <message>
        <source>Unable to remove sync folder</source>
        <translation>Synchronisierter Ordner kann nicht entfernt werden</translation>
    </message>
    <message>
        <source>The folder %1 couldn&apos;t be removed! Please try again</source>
        <translation>Der Ordner %1 konnte nicht entfernt werden! Bitte versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>Remove all</source>
        <translation>Alle entfernen</translation>
    </message>
    <message>
        <source>&lt;b&gt;Clear list of synchronized folders&lt;/b&gt;&lt;br/&gt;&lt;br/&gt;The contents of the synchronized folders will not be deleted. No folder will be synchronized anymore. &lt;br/&gt;&lt;br/&gt;Do you want to clear the list of synchronized folders?</source>
        <translation>&lt;b&gt;Liste der synchronisierten Ordner leeren&lt;/b&gt;&lt;br/&gt;&lt;br/&gt;Der Inhalt der synchronisierten Ordner wird nicht gelöscht. Danach wird kein Ordner mehr synchronisiert. &lt;br/&gt;&lt;br/&gt;Möchten Sie die Liste der synchronisierten Ordner leeren?</translation>
    </message>
    <message>
        <source>Unable to remove synchronized folders</source>
        <translation>Synchronisierte Ordner können nicht entfernt werden</translation>
    </message>
    <message>
        <source>Failed to remove he following folder from the list of synchronized folders:&lt;br/&gt;&lt;br/&gt;%1</source>
        <translation>Der folgende Ordner konnte nicht aus der Liste der synchronisierten Ordner entfernt werden:&lt;br/&gt;&lt;br/&gt;%1</translation>
    </message>
</context>
<context>
    <name>GlobalActions</name>
    <message>
        <source>Do you really want to proceed?</source>
        <translation>Möchten Sie wirklich fortfahren?</translation>
    </message>
    <message>
        <source>Logout?</source>
        <translation>Abmelden?</translation>
    </message>
    <message>
        <source>Logout will interrupt the synchronization process.</source>
        <translation>Das Abmelden unterbricht die Synchronisation.</translation>
    </message>
    <message>
        <source>Quit?</source>
        <translation>Beenden?</translation>
    </message>
    <message>
        <source>Quitting will interrupt the synchronization process.</source>
        <translation>Das Beenden unterbricht die Synchronisation.</translation>
    </message>
    <message>
        <source>About ${APP_NAME}</source>
        <translation>Über ${APP_NAME}</translation>
    </message>
    <message>
        <source>${APP_NAME} ${APP_VERSION} ${APP_DEVSTAGE}</source>
        <translation>${APP_NAME} ${APP_VERSION} ${APP_DEVSTAGE}</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Sync All</source>
        <translation>Alle synchronisieren</translation>
    </message>
    <message>
        <source>Cancel Sync</source>
        <translation>Synchronisation abbrechen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>File Sync Activities</source>
        <translation>Synchronisationsaktivitäten</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Quit ${APP_NAME}</source>
        <translation>${APP_NAME} beenden</translation>
    </message>
    <message>
        <source>Password Safe</source>
        <translation>Passwort Safe</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <comment>the &apos;File&apos; menu name for OSX (DE: Ablage)</comment>
        <translation>&amp;Ablage</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <comment>the &apos;File&apos; menu name for Windows (DE: Datei)</comment>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <comment>the &apos;File&apos; menu name for other OSes</comment>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Syncing ...</source>
        <translation>Synchronisation läuft ...</translation>
    </message>
    <message>
        <source>Synchronisation with errors</source>
        <translation>Synchronisation mit Fehlern</translation>
    </message>
    <message>
        <source>Synchronisation successful</source>
        <translation>Synchronisation erfolgreich</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) in your ${SERVICE_NAME}</source>
        <translation>
            <numerusform>%n Änderung in Ihrem ${SERVICE_NAME}</numerusform>
            <numerusform>%n Änderungen in Ihrem ${SERVICE_NAME}</numerusform>
        </translation>
    </message>
    <message>
        <source>Already logged in</source>
        <translation>Bereits angemeldet</translation>
    </message>
    <message>
        <source>${URL_HELP}</source>
        <translation>${URL_HELP}</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
</context>
<context>
    <name>LocalFolderView</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>Change local folder...</source>
        <translation>Lokalen Ordner ändern ...</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Select your local ${APP_NAME} folder</source>
        <translation>Ihren lokalen Ordner für ${APP_NAME} auswählen</translation>
    </message>
    <message>
        <source>Duplicate local folder</source>
        <translation>Lokaler Ordner doppelt</translation>
    </message>
    <message>
        <source>You cannot use the same local folder for multiple filesafes. &lt;br/&gt;Please choose different folder.</source>
        <translation>Sie können denselben lokalen Ordner nicht für mehrere Datei-Safes verwenden. &lt;br/&gt;Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>Already synchronized folder</source>
        <translation>Ordner wird bereits synchronisiert</translation>
    </message>
    <message>
        <source>The selected folder &apos;%1&apos; is already synchronized by another filesafe. &lt;br/&gt;Please choose a different folder.</source>
        <translation>Der ausgewählte Ordner „%1“ wird bereits von einem anderen Datei-Safe synchronisiert. &lt;br/&gt;Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
</context>
<context>
    <name>LockedOverlay</name>
    <message>
        <source>Enter your password to unlock</source>
        <translation>Passwort zum Entsperren eingeben</translation>
    </message>
</context>
<context>
    <name>LogDialog</name>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>[lines]</source>
        <translation>[lines]</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Ort:</translation>
    </message>
    <message>
        <source>[location]</source>
        <translation>[location]</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Log Level:</source>
        <translation>Stufe:</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Detailed</source>
        <translation>Ausführlich</translation>
    </message>
    <message>
        <source>Warnings and Errors</source>
        <translation>Warnungen und Fehler</translation>
    </message>
</context>
<context>
    <name>LoginView</name>
    <message>
        <source>Login</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Signup</source>
        <translation>Registrieren</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>[empty]</source>
        <translation>[empty]</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Caps Lock is on</source>
        <translation>Feststelltaste ist aktiv</translation>
    </message>
    <message>
        <source>Remember Username</source>
        <translation>Benutzernamen merken</translation>
    </message>
    <message>
        <source>Remember Password</source>
        <translation>Passwort merken</translation>
    </message>
    <message>
        <source>Auto Login</source>
        <translation>Automatisch anmelden</translation>
    </message>
    <message>
        <source>Login automatically when ${APP_NAME} starts</source>
        <translation>Automatisch anmelden, wenn ${APP_NAME} startet</translation>
    </message>
    <message>
        <source>SMS Ref</source>
        <translation>SMS-Referenz</translation>
    </message>
    <message>
        <source>SMS Code</source>
        <translation>SMS-Code</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;nbsp;&lt;a href=&quot;${URL_STATUS}&quot; style=&quot;color: black;&quot;&gt;Check status&lt;/a&gt;</source>
        <translation>&amp;nbsp;&lt;a href=&quot;${URL_STATUS}&quot; style=&quot;color: black;&quot;&gt;Status prüfen&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Internal error. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_DOWNLOAD}&quot; style=&quot;color: black;&quot;&gt;More &amp;gt;&lt;/a&gt;</source>
        <translation>Interner Fehler. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_DOWNLOAD}&quot; style=&quot;color: black;&quot;&gt;Mehr &amp;gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Unable to connect to ${SERVICE_NAME}.</source>
        <translation>Keine Verbindung zu ${SERVICE_NAME} möglich.</translation>
    </message>
    <message>
        <source>The identity of the ${SERVICE_NAME} server could not be verified.</source>
        <translation>Die Identität des ${SERVICE_NAME}-Servers konnte nicht überprüft werden.</translation>
    </message>
    <message>
        <source>Timeout while contacting ${SERVICE_NAME}.</source>
        <translation>Zeitüberschreitung bei der Verbindung mit ${SERVICE_NAME}.</translation>
    </message>
    <message>
        <source>Unable to connect to the Internet.</source>
        <translation>Keine Verbindung zum Internet möglich.</translation>
    </message>
    <message>
        <source>Proxy authentication required.</source>
        <translation>Proxy-Authentifizierung erforderlich.</translation>
    </message>
    <message>
        <source>${SERVICE_NAME} service currently not available. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_HELP}&quot; style=&quot;color: black;&quot;&gt;More &amp;gt;&lt;/a&gt;</source>
        <translation>Der Dienst ${SERVICE_NAME} ist zurzeit nicht verfügbar. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_HELP}&quot; style=&quot;color: black;&quot;&gt;Mehr &amp;gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Client not supported. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_DOWNLOAD}&quot; style=&quot;color: black;&quot;&gt;More &amp;gt;&lt;/a&gt;</source>
        <translation>Client wird nicht unterstützt. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_DOWNLOAD}&quot; style=&quot;color: black;&quot;&gt;Mehr &amp;gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Client outdated. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_DOWNLOAD}&quot; style=&quot;color: black;&quot;&gt;More &amp;gt;&lt;/a&gt;</source>
        <translation>Client ist veraltet. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_DOWNLOAD}&quot; style=&quot;color: black;&quot;&gt;Mehr &amp;gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Invalid username or password</source>
        <translation>Ungültiger Benutzername oder ungültiges Passwort</translation>
    </message>
    <message>
        <source>Login failed</source>
        <translation>Anmeldung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Account is expired. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_SUBSCRIPTION}&quot; style=&quot;color: black;&quot;&gt;More &amp;gt;&lt;/a&gt;</source>
        <translation>Konto ist abgelaufen. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_SUBSCRIPTION}&quot; style=&quot;color: black;&quot;&gt;Mehr &amp;gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Inheritance executed. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_INHERITANCE}&quot; style=&quot;color: black;&quot;&gt;More &amp;gt;&lt;/a&gt;</source>
        <translation>Nachlass wurde vollzogen. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_INHERITANCE}&quot; style=&quot;color: black;&quot;&gt;Mehr &amp;gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Account locked. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_SUPPORT}&quot; style=&quot;color: black;&quot;&gt;More &amp;gt;&lt;/a&gt;</source>
        <translation>Konto gesperrt. &amp;nbsp;&amp;nbsp;&amp;nbsp;&lt;a href=&quot;${URL_SUPPORT}&quot; style=&quot;color: black;&quot;&gt;Mehr &amp;gt;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Internal error. &amp;nbsp;&amp;nbsp;</source>
        <translation>Interner Fehler. &amp;nbsp;&amp;nbsp;</translation>
    </message>
    <message>
        <source>Logged in</source>
        <translation>Angemeldet</translation>
    </message>
    <message>
        <source>${URL_HELP}</source>
        <translation>${URL_HELP}</translation>
    </message>
    <message>
        <source>${URL_SIGNUP}</source>
        <translation>${URL_SIGNUP}</translation>
    </message>
    <message>
        <source>Show Character Codes</source>
        <translation>Zeichencodes anzeigen</translation>
    </message>
    <message>
        <source>Show Password</source>
        <translation>Passwort anzeigen</translation>
    </message>
    <message>
        <source>Extended login options</source>
        <translation>Erweiterte Anmeldeoptionen</translation>
    </message>
    <message>
        <source>Login automatically</source>
        <translation>Automatisch anmelden</translation>
    </message>
    <message>
        <source>The SMS code could not be requested.</source>
        <translation>Der SMS-Code konnte nicht angefordert werden.</translation>
    </message>
</context>
<context>
    <name>MainFileSafeView</name>
    <message>
        <source>TabWidget</source>
        <translation>TabWidget</translation>
    </message>
    <message>
        <source>Cancel Sync</source>
        <translation>Synchronisierung abbrechen</translation>
    </message>
    <message>
        <source>Sync All</source>
        <translation>Alle synchronisieren</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Aktivitäten</translation>
    </message>
    <message>
        <source>Synchronized Folders</source>
        <translation>Synchronisierte Ordner</translation>
    </message>
</context>
<context>
    <name>MainSettingsView</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>Start Minimized</source>
        <translation>Minimiert starten</translation>
    </message>
    <message>
        <source>(window is not shown on application start)</source>
        <translation>(Fenster wird beim Anwendungsstart nicht angezeigt)</translation>
    </message>
    <message>
        <source>Start ${APP_NAME} on System Startup</source>
        <translation>${APP_NAME} beim Systemstart öffnen</translation>
    </message>
    <message>
        <source>Check for updates on startup</source>
        <translation>Beim Start automatisch nach Updates suchen</translation>
    </message>
    <message>
        <source>Sync Frequency</source>
        <translation>Synchronisierungs-Intervall</translation>
    </message>
    <message>
        <source>(interval between sync operations)</source>
        <translation>(Zeit bis zum Start der nächsten automatischen Synchronisation)</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Allow access to encrypted files when not logged in</source>
        <translation>Zugriff auf verschlüsselte Daten ohne Anmeldung zum ${SERVICE_NAME} erlauben</translation>
    </message>
    <message>
        <source>(if disabled, your files will only be available when you are connected to ${SERVICE_NAME})</source>
        <translation>(Ist diese Option deaktiviert, sind die Dateien nur sichtbar, wenn Sie im ${SERVICE_NAME} angemeldet sind)</translation>
    </message>
    <message>
        <source>Wi-Fi settings</source>
        <translation>Wi-Fi Einstellungen</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Ändern...</translation>
    </message>
    <message>
        <source>Password Safe</source>
        <translation>Passwort Safe</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Auto unlock on application start</source>
        <translation>Automatisch entsperren beim Anwendungsstart</translation>
    </message>
    <message>
        <source>Time-out until Password Safe locks</source>
        <translation>Zeit bis Passwort Safe gesperrt wird</translation>
    </message>
    <message>
        <source>Time-out until Clipboard auto-erases</source>
        <translation>Zeit bis Zwischenablage gelöscht wird</translation>
    </message>
    <message>
        <source>(After password was copied into Clipboard)</source>
        <translation>(Nachdem das Passwort in die Zwischenablage gespeichert wurde)</translation>
    </message>
    <message>
        <source>Never lock automatically</source>
        <translation>Nie automatisch sperren</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>Minute</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>second</source>
        <translation>Sekunde</translation>
    </message>
    <message>
        <source>hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>hour</source>
        <translation>Stunde</translation>
    </message>
    <message>
        <source>Activated</source>
        <translation>Aktiviert</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>A logout is necessary to %1 Password Safe</source>
        <translation>Ein Logout ist nötig um den Passwort Safe zu %1.</translation>
    </message>
    <message>
        <source>enable</source>
        <translation>aktivieren</translation>
    </message>
    <message>
        <source>disable</source>
        <translation>deaktivieren</translation>
    </message>
</context>
<context>
    <name>MainTab</name>
    <message>
        <source>[Tab]</source>
        <translation>[Tab]</translation>
    </message>
    <message>
        <source>[tab_name]</source>
        <translation>[tab_name]</translation>
    </message>
</context>
<context>
    <name>MainView</name>
    <message>
        <source>[MainView]</source>
        <translation>[MainView]</translation>
    </message>
    <message>
        <source>Password Safe</source>
        <translation>Passwort Safe</translation>
    </message>
    <message>
        <source>File Safe</source>
        <translation>Datei-Safe</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>[Passwords Page]</source>
        <translation>[Passwords Page]</translation>
    </message>
    <message>
        <source>[Sync Settings Page]</source>
        <translation>[Sync Settings Page]</translation>
    </message>
    <message>
        <source>[Sync History Page]</source>
        <translation>[Sync History Page]</translation>
    </message>
    <message>
        <source>There is an error in your configuration, please review.</source>
        <translation>Ihre Konfiguration enthält Fehler. Bitte überprüfen Sie die Einstellungen.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>${APP_NAME}</source>
        <translation>${APP_NAME}</translation>
    </message>
    <message>
        <source>[Login Page]</source>
        <translation>[Login Page]</translation>
    </message>
    <message>
        <source>[Main Page]</source>
        <translation>[Main Page]</translation>
    </message>
    <message>
        <source>[Wizard Page]</source>
        <translation>[Wizard Page]</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <comment>Quit</comment>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Getting Your file safes</source>
        <translation>Ihre Datei-Safes werden abgerufen</translation>
    </message>
    <message>
        <source>Your ${APP_NAME} ${APP_VERSION} is not supported anymore.</source>
        <translation>Ihr ${APP_NAME} ${APP_VERSION} wird nicht mehr unterstützt.</translation>
    </message>
    <message>
        <source>Connection failed ...</source>
        <translation>Verbindung fehlgeschlagen ...</translation>
    </message>
</context>
<context>
    <name>NewFileSafeAvailableDialog</name>
    <message>
        <source>New File Space</source>
        <translation>Neuer Dateibereich</translation>
    </message>
    <message>
        <source>New Team Space available</source>
        <translation>Neuer Team-Bereich verfügbar</translation>
    </message>
    <message>
        <source>Choose where you would like to store your ${SERVICE_NAME} data. If the folder does not yet exist,
${APP_NAME} will create it for you. You can change these settings later. </source>
        <translation>Wählen Sie, wo Sie Ihre Daten aus ${SERVICE_NAME} speichern möchten. Wenn der Ordner noch nicht existiert,
legt ${APP_NAME} ihn für Sie an. Sie können diese Einstellungen später ändern. </translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>PasswordCellDelegate</name>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
</context>
<context>
    <name>PasswordController</name>
    <message>
        <source>Unable to encrypt the password</source>
        <translation>Das Passwort konnte nicht verschlüsselt werden</translation>
    </message>
    <message>
        <source>Retrieving remote password...</source>
        <translation>Passwort wird vom Server abgerufen ...</translation>
    </message>
    <message>
        <source>Failed to retrieve password from server!</source>
        <translation>Das Passwort konnte nicht vom Server abgerufen werden!</translation>
    </message>
    <message>
        <source>Password copied to clipboard</source>
        <translation>Passwort in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Copied to clipboard</source>
        <translation>In die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Opening Web Address in browser</source>
        <translation>Webadresse wird im Browser geöffnet</translation>
    </message>
</context>
<context>
    <name>PasswordStrengthIndicator</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>Strength:</source>
        <translation>Stärke:</translation>
    </message>
    <message>
        <source>weak</source>
        <translation>schwach</translation>
    </message>
    <message>
        <source>low</source>
        <translation>niedrig</translation>
    </message>
    <message>
        <source>medium</source>
        <translation>mittel</translation>
    </message>
    <message>
        <source>good</source>
        <translation>gut</translation>
    </message>
    <message>
        <source>very good</source>
        <translation>sehr gut</translation>
    </message>
</context>
<context>
    <name>PasswordsView</name>
    <message>
        <source>Lock</source>
        <translation>Sperren</translation>
    </message>
    <message>
        <source>Enter search text here</source>
        <translation>Suchbegriff</translation>
    </message>
    <message>
        <source>Refresh list</source>
        <translation>Liste aktualisieren</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Last refresh: </source>
        <translation>Zuletzt aktualisiert: </translation>
    </message>
    <message>
        <source>n.a.</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;${URL_QUOTA_EXCEEDED}&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;Upgrade&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;${URL_QUOTA_EXCEEDED}&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;Upgrade&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Web Address</source>
        <translation>Webadresse</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>Number of passwords: %1</source>
        <translation>Anzahl der Passwörter: %1</translation>
    </message>
    <message>
        <source>Used %1 password of %2 available</source>
        <translation>%1 von %2 verfügbaren Passwörtern verwendet</translation>
    </message>
    <message>
        <source>Used %1 passwords of %2 available</source>
        <translation>%1 von %2 verfügbaren Passwörtern verwendet</translation>
    </message>
    <message>
        <source>Password quota exceeded</source>
        <translation>Passwort-Kontingent überschritten</translation>
    </message>
    <message>
        <source>You used all the passwords available in your subscription. You can upgrade your subscription to increase this limit.</source>
        <translation>Sie haben alle in Ihrem Abonnement verfügbaren Passwörter verwendet. Mit einem Upgrade Ihres Abonnements können Sie dieses Limit erhöhen.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Failed to retrieve password from server for editing!</source>
        <translation>Das Passwort zum Bearbeiten konnte nicht vom Server abgerufen werden!</translation>
    </message>
    <message>
        <source>No password selected</source>
        <translation>Kein Passwort ausgewählt</translation>
    </message>
    <message>
        <source>Please select the password to be deleted!</source>
        <translation>Bitte wählen Sie das zu löschende Passwort aus!</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Are you sure you want to delete password %1 ?</source>
        <translation>Möchten Sie das Passwort %1 wirklich löschen?</translation>
    </message>
    <message>
        <source>Delete failed</source>
        <translation>Löschen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Unable to delete password</source>
        <translation>Das Passwort konnte nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Failed to retrieve passwords!</source>
        <translation>Die Passwörter konnten nicht abgerufen werden!</translation>
    </message>
</context>
<context>
    <name>ProxyAuthDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>[text]</source>
        <translation>[text]</translation>
    </message>
    <message>
        <source>Proxy Username:</source>
        <translation>Proxy-Benutzername:</translation>
    </message>
    <message>
        <source>Proxy Password:</source>
        <translation>Proxy-Passwort:</translation>
    </message>
</context>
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
    <message>
        <source>Administrator</source>
        <translation>Administrator</translation>
    </message>
    <message>
        <source>Editor</source>
        <translation>Bearbeiter</translation>
    </message>
    <message>
        <source>Restricted Viewer</source>
        <translation>Eingeschränkter Betrachter</translation>
    </message>
    <message>
        <source>Viewer</source>
        <translation>Betrachter</translation>
    </message>
    <message>
        <source>Contacting server...</source>
        <translation>Verbindung zum Server wird hergestellt ...</translation>
    </message>
    <message>
        <source>Prepare to log in...</source>
        <translation>Anmeldung wird vorbereitet ...</translation>
    </message>
    <message>
        <source>Logging in...</source>
        <translation>Anmeldung läuft ...</translation>
    </message>
    <message>
        <source>Login successful</source>
        <translation>Anmeldung erfolgreich</translation>
    </message>
    <message>
        <source>Calculating keys...</source>
        <translation>Schlüssel werden berechnet ...</translation>
    </message>
    <message>
        <source>Loading account data...</source>
        <translation>Kontodaten werden geladen ...</translation>
    </message>
    <message>
        <source>Checking for notifications...</source>
        <translation>Benachrichtigungen werden abgerufen ...</translation>
    </message>
    <message>
        <source>Load passwords...</source>
        <translation>Passwörter werden geladen ...</translation>
    </message>
    <message>
        <source>Performing authentication...</source>
        <translation>Authentifizierung läuft ...</translation>
    </message>
    <message>
        <source>Performing 2-factor authentication...</source>
        <translation>Zwei-Faktor-Authentifizierung läuft ...</translation>
    </message>
    <message>
        <source>Performing mobile TAN authentication...</source>
        <translation>mobileTAN-Authentifizierung läuft ...</translation>
    </message>
    <message>
        <source>Performing initial Kestrix authentication...</source>
        <translation>Erste Kestrix-Authentifizierung läuft ...</translation>
    </message>
    <message>
        <source>Performing Kestrix authentication...</source>
        <translation>Kestrix-Authentifizierung läuft ...</translation>
    </message>
    <message>
        <source>Initializing mobile device...</source>
        <translation>Mobilgerät wird eingerichtet ...</translation>
    </message>
    <message>
        <source>Sign up...</source>
        <translation>Registrierung ...</translation>
    </message>
    <message>
        <source>Establishing secure connection...</source>
        <translation>Sichere Verbindung wird aufgebaut ...</translation>
    </message>
    <message>
        <source>Signed up for new account</source>
        <translation>Neues Konto registriert</translation>
    </message>
    <message>
        <source>2-factor authentication is off...</source>
        <translation>Zwei-Faktor-Authentifizierung ist ausgeschaltet ...</translation>
    </message>
    <message>
        <source>Logout...</source>
        <translation>Abmeldung ...</translation>
    </message>
    <message>
        <source>Logged out</source>
        <translation>Abgemeldet</translation>
    </message>
    <message>
        <source>Login failed (K)</source>
        <translation>Anmeldung fehlgeschlagen (K)</translation>
    </message>
    <message>
        <source>Login failed (M1)</source>
        <translation>Anmeldung fehlgeschlagen (M1)</translation>
    </message>
    <message>
        <source>Login failed (PUB_A)</source>
        <translation>Anmeldung fehlgeschlagen (PUB_A)</translation>
    </message>
    <message>
        <source>Login failed (USERKEY)</source>
        <translation>Anmeldung fehlgeschlagen (USERKEY)</translation>
    </message>
    <message>
        <source>Login failed (XSRF)</source>
        <translation>Anmeldung fehlgeschlagen (XSRF)</translation>
    </message>
    <message>
        <source>Invalid 2-factor code</source>
        <translation>Ungültiger Zwei-Faktor-Code</translation>
    </message>
    <message>
        <source>Invalid Kestrix value</source>
        <translation>Ungültiger Kestrix-Wert</translation>
    </message>
    <message>
        <source>Undefined</source>
        <translation>Undefiniert</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Synchronization of this file or folder was successful.</source>
        <translation>Diese Datei bzw. dieser Ordner wurde erfolgreich synchronisiert.</translation>
    </message>
    <message>
        <source>To do</source>
        <translation>Ausstehend</translation>
    </message>
    <message>
        <source>This file or folder needs to be synchronized.</source>
        <translation>Diese Datei bzw. dieser Ordner muss synchronisiert werden.</translation>
    </message>
    <message>
        <source>Syncing</source>
        <translation>Wird synchronisiert</translation>
    </message>
    <message>
        <source>Synchronizing...</source>
        <translation>Wird synchronisiert ...</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Unexpected error [code: %1]</source>
        <translation>Unerwarteter Fehler [Code: %1]</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Übersprungen</translation>
    </message>
    <message>
        <source>The file or folder will not be synchronized.</source>
        <translation>Die Datei bzw. der Ordner wird nicht synchronisiert.</translation>
    </message>
    <message>
        <source>The file or folder will not be synchronized because its name contains a problematic character.</source>
        <translation>Die Datei bzw. der Ordner wird nicht synchronisiert, da der Name ein problematisches Zeichen enthält.</translation>
    </message>
    <message>
        <source>The file will not be synchronized because its name is too long. Maximum length is %1 characters.</source>
        <translation>Die Datei wird nicht synchronisiert, da ihr Name zu lang ist. Die maximale Länge beträgt %1 Zeichen.</translation>
    </message>
    <message>
        <source>The folder will not be synchronized because its name is too long. Maximum length is %1 characters.</source>
        <translation>Der Ordner wird nicht synchronisiert, da sein Name zu lang ist. Die maximale Länge beträgt %1 Zeichen.</translation>
    </message>
    <message>
        <source>The object will not be synchronized because it is too deep in folder structure.</source>
        <translation>Das Objekt wird nicht synchronisiert, da es zu tief in der Ordnerstruktur liegt.</translation>
    </message>
    <message>
        <source>Resolved</source>
        <translation>Gelöst</translation>
    </message>
    <message>
        <source>Possible conflict detected. A backup-copy of your local file marked &apos;conflicted copy&apos; has been created and stored in the same folder. To resolve the conflict, please check the two files.</source>
        <translation>Möglicher Konflikt erkannt. Eine Sicherungskopie Ihrer lokalen Datei mit der Kennzeichnung „conflicted copy“ wurde im selben Ordner angelegt. Um den Konflikt zu lösen, prüfen Sie bitte die beiden Dateien.</translation>
    </message>
    <message>
        <source>Checksum error</source>
        <translation>Prüfsummenfehler</translation>
    </message>
    <message>
        <source>Failed to read the checksum of the remote file.</source>
        <translation>Die Prüfsumme der entfernten Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Internal error</source>
        <translation>Interner Fehler</translation>
    </message>
    <message>
        <source>An internal error has occurred.</source>
        <translation>Ein interner Fehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>Type mismatch</source>
        <translation>Typkonflikt</translation>
    </message>
    <message>
        <source>A file cannot be synchronized with a folder.</source>
        <translation>Eine Datei kann nicht mit einem Ordner synchronisiert werden.</translation>
    </message>
    <message>
        <source>Failed to calculate the checksum of the local file.</source>
        <translation>Die Prüfsumme der lokalen Datei konnte nicht berechnet werden.</translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation>Ungültiger Name</translation>
    </message>
    <message>
        <source>The file name is invalid. It might contain illegal characters.</source>
        <translation>Der Dateiname ist ungültig. Er enthält möglicherweise unzulässige Zeichen.</translation>
    </message>
    <message>
        <source>The folder name is invalid. It might contain illegal characters.</source>
        <translation>Der Ordnername ist ungültig. Er enthält möglicherweise unzulässige Zeichen.</translation>
    </message>
    <message>
        <source>Attribute error</source>
        <translation>Attributfehler</translation>
    </message>
    <message>
        <source>Failed to read the local file&apos;s last modification time.</source>
        <translation>Die letzte Änderungszeit der lokalen Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Failed to read the remote file&apos;s last modification time.</source>
        <translation>Die letzte Änderungszeit der entfernten Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Failed to get the local file&apos;s modification time.</source>
        <translation>Die Änderungszeit der lokalen Datei konnte nicht ermittelt werden.</translation>
    </message>
    <message>
        <source>Failed to get the remote file&apos;s modification time.</source>
        <translation>Die Änderungszeit der entfernten Datei konnte nicht ermittelt werden.</translation>
    </message>
    <message>
        <source>Attribute conflict</source>
        <translation>Attributkonflikt</translation>
    </message>
    <message>
        <source>Conflict: Cannot decide how to synchronize this file.</source>
        <translation>Konflikt: Es kann nicht entschieden werden, wie diese Datei synchronisiert werden soll.</translation>
    </message>
    <message>
        <source>Name too long</source>
        <translation>Name zu lang</translation>
    </message>
    <message>
        <source>The file name is too long. Maximum length is %1 characters.</source>
        <translation>Der Dateiname ist zu lang. Die maximale Länge beträgt %1 Zeichen.</translation>
    </message>
    <message>
        <source>The folder name is too long. Maximum length is %1 characters.</source>
        <translation>Der Ordnername ist zu lang. Die maximale Länge beträgt %1 Zeichen.</translation>
    </message>
    <message>
        <source>Settings Error</source>
        <translation>Einstellungsfehler</translation>
    </message>
    <message>
        <source>The file or folder is not in a sychronized folder. Please check the sync settings.</source>
        <translation>Die Datei bzw. der Ordner liegt nicht in einem synchronisierten Ordner. Bitte prüfen Sie die Synchronisationseinstellungen.</translation>
    </message>
    <message>
        <source>File is too big to synchronize. Maximum size is %1 MB.</source>
        <translation>Die Datei ist zu groß für die Synchronisation. Die maximale Größe beträgt %1 MB.</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to create the folder.</source>
        <translation>Der Ordner konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Failed to delete the folder.</source>
        <translation>Der Ordner konnte nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>The folder already exists.</source>
        <translation>Der Ordner existiert bereits.</translation>
    </message>
    <message>
        <source>The folder is missing.</source>
        <translation>Der Ordner fehlt.</translation>
    </message>
    <message>
        <source>The parent folder is missing.</source>
        <translation>Der übergeordnete Ordner fehlt.</translation>
    </message>
    <message>
        <source>Failed to create the remote folder.</source>
        <translation>Der entfernte Ordner konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Failed to delete the remote folder.</source>
        <translation>Der entfernte Ordner konnte nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Failed to upload the file.</source>
        <translation>Die Datei konnte nicht hochgeladen werden.</translation>
    </message>
    <message>
        <source>Failed to update the file.</source>
        <translation>Die Datei konnte nicht aktualisiert werden.</translation>
    </message>
    <message>
        <source>Failed to download the file.</source>
        <translation>Die Datei konnte nicht heruntergeladen werden.</translation>
    </message>
    <message>
        <source>Failed to delete the file.</source>
        <translation>Die Datei konnte nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Failed to backup the file.</source>
        <translation>Die Datei konnte nicht gesichert werden.</translation>
    </message>
    <message>
        <source>The file already exists.</source>
        <translation>Die Datei existiert bereits.</translation>
    </message>
    <message>
        <source>The file is missing.</source>
        <translation>Die Datei fehlt.</translation>
    </message>
    <message>
        <source>Failed to read file.</source>
        <translation>Die Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Failed to delete the remote file.</source>
        <translation>Die entfernte Datei konnte nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Failed to delete the local file.</source>
        <translation>Die lokale Datei konnte nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Quota exceeded</source>
        <translation>Kontingent überschritten</translation>
    </message>
    <message>
        <source>This operation would exceed the available storage quota.</source>
        <translation>Dieser Vorgang würde das verfügbare Speicherkontingent überschreiten.</translation>
    </message>
    <message>
        <source>The remote destination filesafe does not exist.</source>
        <translation>Der entfernte Ziel-Datei-Safe existiert nicht.</translation>
    </message>
    <message>
        <source>The remote destination folder does not exist.</source>
        <translation>Der entfernte Zielordner existiert nicht.</translation>
    </message>
    <message>
        <source>Not allowed</source>
        <translation>Nicht erlaubt</translation>
    </message>
    <message>
        <source>Download the file is not allowed.</source>
        <translation>Das Herunterladen der Datei ist nicht erlaubt.</translation>
    </message>
    <message>
        <source>Upload the file is not allowed.</source>
        <translation>Das Hochladen der Datei ist nicht erlaubt.</translation>
    </message>
    <message>
        <source>Update the file is not allowed.</source>
        <translation>Das Aktualisieren der Datei ist nicht erlaubt.</translation>
    </message>
    <message>
        <source>Delete the remote file is not allowed.</source>
        <translation>Das Löschen der entfernten Datei ist nicht erlaubt.</translation>
    </message>
    <message>
        <source>Create the remote folder is not allowed.</source>
        <translation>Das Erstellen des entfernten Ordners ist nicht erlaubt.</translation>
    </message>
    <message>
        <source>Delete the remote folder is not allowed.</source>
        <translation>Das Löschen des entfernten Ordners ist nicht erlaubt.</translation>
    </message>
    <message>
        <source>Failed to get file and folder list.</source>
        <translation>Die Datei- und Ordnerliste konnte nicht abgerufen werden.</translation>
    </message>
    <message>
        <source>Network error</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>An network error has occurred.</source>
        <translation>Ein Netzwerkfehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>An error has occurred.</source>
        <translation>Ein Fehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>Folder cannot be synchronized</source>
        <translation>Ordner kann nicht synchronisiert werden</translation>
    </message>
    <message>
        <source>Folder already used!</source>
        <translation>Ordner wird bereits verwendet!</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>The local folder does not exist:&lt;br/&gt;    %1&lt;br/&gt;&lt;br/&gt;Create it?</source>
        <translation>Der lokale Ordner existiert nicht:&lt;br/&gt;    %1&lt;br/&gt;&lt;br/&gt;Möchten Sie ihn erstellen?</translation>
    </message>
    <message>
        <source>Cannot create folder:&lt;br/&gt;%1</source>
        <translation>Ordner kann nicht erstellt werden:&lt;br/&gt;%1</translation>
    </message>
    <message>
        <source>Folder already synchronized</source>
        <translation>Ordner wird bereits synchronisiert</translation>
    </message>
    <message>
        <source>Failed to remove synchronization setting for filesafe &quot;%1&quot;</source>
        <translation>Die Synchronisationseinstellung für den Datei-Safe „%1“ konnte nicht entfernt werden</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; holds your home folder and cannot be synchronized. &lt;br/&gt;&lt;br/&gt;Please choose a different folder.</source>
        <translation>Der Ordner „%1“ enthält Ihren persönlichen Ordner und kann nicht synchronisiert werden. &lt;br/&gt;&lt;br/&gt;Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; holds settings and data of your programs and cannot be synchronized. &lt;br/&gt;&lt;br/&gt;Please choose a different folder.</source>
        <translation>Der Ordner „%1“ enthält Einstellungen und Daten Ihrer Programme und kann nicht synchronisiert werden. &lt;br/&gt;&lt;br/&gt;Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; holds the encrypted files of the synchronized folder &quot;%2&quot; and cannot be synchronized. &lt;br/&gt;&lt;br/&gt;Please choose a different folder.</source>
        <translation>Der Ordner „%1“ enthält die verschlüsselten Dateien des synchronisierten Ordners „%2“ und kann nicht synchronisiert werden. &lt;br/&gt;&lt;br/&gt;Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>No local folder was chosen.</source>
        <translation>Es wurde kein lokaler Ordner ausgewählt.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a folder. &lt;br/&gt;&lt;br/&gt;Please choose a different folder.</source>
        <translation>„%1“ ist kein Ordner. &lt;br/&gt;&lt;br/&gt;Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; is not empty. An encrypted folder must be new or empty. &lt;br/&gt;&lt;br/&gt;Please choose a different folder.</source>
        <translation>Der Ordner „%1“ ist nicht leer. Ein verschlüsselter Ordner muss neu oder leer sein. &lt;br/&gt;&lt;br/&gt;Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be encrypted: &quot;%2&quot; beside it already holds encrypted files of an earlier setting. &lt;br/&gt;&lt;br/&gt;Please choose a different folder.</source>
        <translation>Der Ordner „%1“ kann nicht verschlüsselt werden: „%2“ daneben enthält bereits verschlüsselte Dateien einer früheren Einstellung. &lt;br/&gt;&lt;br/&gt;Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the file safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by &lt;b&gt;yourself&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Do you want to replace that synchronization setting?</source>
        <translation>Der lokale Ordner „%1“ &lt;ul&gt;&lt;li&gt;wird bereits synchronisiert&lt;/li&gt;&lt;li&gt;oder enthält einen Ordner, der synchronisiert wird,&lt;/li&gt;&lt;li&gt;oder liegt in einem Ordner, der synchronisiert wird,&lt;/li&gt;&lt;/ul&gt;und zwar mit dem Datei-Safe &lt;b&gt;„%2“&lt;/b&gt;, den &lt;b&gt;Sie selbst&lt;/b&gt; verwenden. &lt;br/&gt;&lt;br/&gt;Möchten Sie diese Synchronisationseinstellung ersetzen?</translation>
    </message>
    <message>
        <source>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the file safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by ${SERVICE_NAME} user &lt;b&gt;&quot;%3&quot;&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Do you want to replace that synchronization setting?</source>
        <translation>Der lokale Ordner „%1“ &lt;ul&gt;&lt;li&gt;wird bereits synchronisiert&lt;/li&gt;&lt;li&gt;oder enthält einen Ordner, der synchronisiert wird,&lt;/li&gt;&lt;li&gt;oder liegt in einem Ordner, der synchronisiert wird,&lt;/li&gt;&lt;/ul&gt;und zwar mit dem Datei-Safe &lt;b&gt;„%2“&lt;/b&gt;, den der Benutzer &lt;b&gt;„%3“&lt;/b&gt; von ${SERVICE_NAME} verwendet. &lt;br/&gt;&lt;br/&gt;Möchten Sie diese Synchronisationseinstellung ersetzen?</translation>
    </message>
    <message>
        <source>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the file safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by &lt;b&gt;yourself&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Please choose a different folder.</source>
        <translation>Der lokale Ordner „%1“ &lt;ul&gt;&lt;li&gt;wird bereits synchronisiert&lt;/li&gt;&lt;li&gt;oder enthält einen Ordner, der synchronisiert wird,&lt;/li&gt;&lt;li&gt;oder liegt in einem Ordner, der synchronisiert wird,&lt;/li&gt;&lt;/ul&gt;und zwar mit dem Datei-Safe &lt;b&gt;„%2“&lt;/b&gt;, den &lt;b&gt;Sie selbst&lt;/b&gt; verwenden. &lt;br/&gt;&lt;br/&gt;Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the file safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by ${SERVICE_NAME} user &lt;b&gt;&quot;%3&quot;&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Please choose a different folder.</source>
        <translation>Der lokale Ordner „%1“ &lt;ul&gt;&lt;li&gt;wird bereits synchronisiert&lt;/li&gt;&lt;li&gt;oder enthält einen Ordner, der synchronisiert wird,&lt;/li&gt;&lt;li&gt;oder liegt in einem Ordner, der synchronisiert wird,&lt;/li&gt;&lt;/ul&gt;und zwar mit dem Datei-Safe &lt;b&gt;„%2“&lt;/b&gt;, den der Benutzer &lt;b&gt;„%3“&lt;/b&gt; von ${SERVICE_NAME} verwendet. &lt;br/&gt;&lt;br/&gt;Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
</context>
<context>
    <name>QTranslator</name>
    <message>
        <source>This sentence is in English.</source>
        <translation>Dieser Satz ist auf Deutsch.</translation>
    </message>
</context>
<context>
    <name>QuotaExceededDialog</name>
    <message>
        <source>${SERVICE_NAME} Quota Exceeded</source>
        <translation>Speicherkontingent von ${SERVICE_NAME} überschritten</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Upgrade...</source>
        <translation>Upgrade ...</translation>
    </message>
    <message>
        <source>Synchronization failed: There is not enough free space in your ${SERVICE_NAME} &apos;%1&apos;. Please delete some documents or upgrade your ${SERVICE_NAME}.</source>
        <translation>Synchronisation fehlgeschlagen: In Ihrem ${SERVICE_NAME} „%1“ ist nicht genügend freier Speicherplatz vorhanden. Bitte löschen Sie einige Dokumente oder führen Sie ein Upgrade Ihres ${SERVICE_NAME} durch.</translation>
    </message>
    <message>
        <source>${URL_QUOTA_EXCEEDED}</source>
        <translation>${URL_QUOTA_EXCEEDED}</translation>
    </message>
</context>
<context>
    <name>R9Application</name>
    <message>
        <source>About to delete a large amount of files</source>
        <translation>Viele Dateien werden gelöscht</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;If you proceed with this synchronisation, you will delete %1 of the files in your online safe &apos;%2&apos;. This may happen because you unintentionally &lt;ul&gt;&lt;li&gt;deleted these files from your computer&lt;/li&gt;&lt;li&gt;renamed a synced folder containing a large amount of files&lt;/li&gt;&lt;li&gt;moved a synced folder containing a large amount of files&lt;/li&gt;&lt;/ul&gt;&lt;/b&gt;&lt;/p&gt;&lt;p&gt;If you rename or move a synced folder, the sync client will proceed to delete all files in it and then upload these to the new location. You will find more information about how to move or rename synced folders on our &lt;a href=&quot;${URL_TOO_MANY_FILES}&quot;&gt;website&lt;/a&gt;.&lt;/p&gt;&lt;p&gt;Are you sure that you want to proceed with the synchronisation and delete %1 of your &apos;%2&apos; files?&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Wenn Sie mit dieser Synchronisation fortfahren, löschen Sie %1 der Dateien in Ihrem Online-Safe &apos;%2&apos;. Das kann passieren, weil Sie versehentlich &lt;ul&gt;&lt;li&gt;diese Dateien auf Ihrem Computer gelöscht haben&lt;/li&gt;&lt;li&gt;einen synchronisierten Ordner mit vielen Dateien umbenannt haben&lt;/li&gt;&lt;li&gt;einen synchronisierten Ordner mit vielen Dateien verschoben haben&lt;/li&gt;&lt;/ul&gt;&lt;/b&gt;&lt;/p&gt;&lt;p&gt;Wenn Sie einen synchronisierten Ordner umbenennen oder verschieben, löscht der Sync-Client alle Dateien darin und lädt sie danach an den neuen Ort hoch. Mehr dazu, wie Sie synchronisierte Ordner verschieben oder umbenennen, finden Sie auf unserer &lt;a href=&quot;${URL_TOO_MANY_FILES}&quot;&gt;Website&lt;/a&gt;.&lt;/p&gt;&lt;p&gt;Möchten Sie die Synchronisation wirklich fortsetzen und %1 Ihrer &apos;%2&apos;-Dateien löschen?&lt;/p&gt;</translation>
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
    <message>
        <source>Incompatible database version

(current:&apos;%1&apos;, expected:&apos;%2&apos;)</source>
        <translation>Inkompatible Datenbankversion

(aktuell: „%1“, erwartet: „%2“)</translation>
    </message>
    <message>
        <source>Unable to open database (%1)</source>
        <translation>Die Datenbank kann nicht geöffnet werden (%1)</translation>
    </message>
    <message>
        <source>SQL query failure. (%1)</source>
        <translation>Fehler bei der SQL-Abfrage. (%1)</translation>
    </message>
    <message>
        <source>Failed to connect to server. 
(HTTP Authentication required)</source>
        <translation>Verbindung zum Server fehlgeschlagen. 
(HTTP-Authentifizierung erforderlich)</translation>
    </message>
    <message>
        <source>The web proxy server &apos;%1&apos; (port: %2 type: %3) requires authentication.</source>
        <translation>Der Web-Proxy-Server „%1“ (Port: %2, Typ: %3) erfordert eine Authentifizierung.</translation>
    </message>
</context>
<context>
    <name>RemoteFolderDialog</name>
    <message>
        <source>Select Remote Folder</source>
        <translation>Entfernten Ordner auswählen</translation>
    </message>
    <message>
        <source>Create Folder</source>
        <translation>Ordner erstellen</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Folder name</source>
        <translation>Ordnername</translation>
    </message>
    <message>
        <source>New folder</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message>
        <source>Folder creation</source>
        <translation>Ordner erstellen</translation>
    </message>
    <message>
        <source>Folder could not been created.</source>
        <translation>Der Ordner konnte nicht erstellt werden.</translation>
    </message>
</context>
<context>
    <name>SearchComboBox</name>
    <message>
        <source>All fields</source>
        <translation>Alle Felder</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Web Address</source>
        <translation>Webadresse</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
</context>
<context>
    <name>SessionTerminatedDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>[empty]</source>
        <translation>[empty]</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Not Online</source>
        <translation>Nicht online</translation>
    </message>
    <message>
        <source>Your session has been terminated due to inactivity or because your internet connection is down.
Please log in again.</source>
        <translation>Ihre Sitzung wurde wegen Inaktivität oder einer unterbrochenen Internetverbindung beendet.
Bitte melden Sie sich erneut an.</translation>
    </message>
</context>
<context>
    <name>SettingsSyncSettingView</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>Private Space</source>
        <translation>Privater Bereich</translation>
    </message>
    <message>
        <source>Last Sync: 2014-10-10 09:00</source>
        <translation>Letzte Synchronisation: 2014-10-10 09:00</translation>
    </message>
    <message>
        <source>Local folder does not exist anymore</source>
        <translation>Lokaler Ordner existiert nicht mehr</translation>
    </message>
    <message>
        <source>Insufficient permissions</source>
        <translation>Nicht genügend Berechtigungen</translation>
    </message>
    <message>
        <source>${SERVICE_NAME} space is expired.</source>
        <translation>Der ${SERVICE_NAME} Bereich ist abgelaufen.</translation>
    </message>
    <message>
        <source>${SERVICE_NAME} space does not exist anymore.</source>
        <translation>Der ${SERVICE_NAME} Bereich existiert nicht mehr.</translation>
    </message>
    <message>
        <source>Encryption stopped</source>
        <translation>Verschlüsselung gestoppt</translation>
    </message>
    <message>
        <source>Setting up encryption ...</source>
        <translation>Verschlüsselung wird eingerichtet ...</translation>
    </message>
    <message>
        <source>Encryption component missing, please reinstall</source>
        <translation>Verschlüsselungskomponente fehlt, bitte neu installieren</translation>
    </message>
    <message>
        <source>Encryption library missing, please reinstall</source>
        <translation>Verschlüsselungsbibliothek fehlt, bitte neu installieren</translation>
    </message>
    <message>
        <source>Encryption library out-of-date, please reinstall</source>
        <translation>Verschlüsselungsbibliothek veraltet, bitte neu installieren</translation>
    </message>
    <message>
        <source>Cannot run - Update &quot;Security &amp; Privacy&quot; in &quot;System Preferences&quot;</source>
        <translation>Aktualisieren Sie den Reiter &quot;Sicherheit&quot; in den &quot;Systemeinstellungen&quot;</translation>
    </message>
    <message>
        <source>Unable to set up encryption (error %1).</source>
        <translation>Die Verschlüsselung konnte nicht eingerichtet werden (fehler %1).</translation>
    </message>
    <message>
        <source>Get remote status ...</source>
        <translation>Remote Status wird geladen ...</translation>
    </message>
    <message>
        <source>Collect status info ...</source>
        <translation>Status Informationen werden gesammelt ...</translation>
    </message>
    <message>
        <source>Build sync actions ...</source>
        <translation>Sync-Aktionen werden aufbereitet ...</translation>
    </message>
    <message>
        <source>Process sync actions ... (%1%)</source>
        <translation>Sync-Aktionen werden ausgeführt ... (%1%)</translation>
    </message>
    <message>
        <source>Process sync actions ...</source>
        <translation>Sync-Aktionen werden ausgeführt ...</translation>
    </message>
    <message>
        <source>Sync error (%1)</source>
        <translation>Synchronisierungsfehler (%1)</translation>
    </message>
    <message>
        <source>%1 &lt;b&gt;(encrypted)&lt;/b&gt;</source>
        <translation>%1 &lt;b&gt;(verschlüsselt)&lt;/b&gt;</translation>
    </message>
</context>
<context>
    <name>SpacePresentation</name>
    <message>
        <source>Mail-In is an integrated email inbox in your online account.
If you activate Mail-In, you will get a personal ${SERVICE_NAME} email address.
When you send emails to this address, all attached files and documents will be delivered directly into your ${SERVICE_NAME}.
If you send an email with no files attached, the text in the email will simply be stored as a document in your safe.</source>
        <translation>Mail-In ist ein integrierter E-Mail-Posteingang in Ihrem Online-Konto.
Wenn Sie Mail-In aktivieren, erhalten Sie eine persönliche E-Mail-Adresse von ${SERVICE_NAME}.
Wenn Sie E-Mails an diese Adresse senden, werden alle angehängten Dateien und Dokumente direkt in Ihren ${SERVICE_NAME} übertragen.
Wenn Sie eine E-Mail ohne Anhang senden, wird der Text der E-Mail einfach als Dokument in Ihrem Safe gespeichert.</translation>
    </message>
</context>
<context>
    <name>StatusAction</name>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>StatusBarView</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>${APP_NAME} ${APP_VERSION} ${APP_DEVSTAGE}</source>
        <translation>${APP_NAME} ${APP_VERSION} ${APP_DEVSTAGE}</translation>
    </message>
    <message>
        <source>[icon]</source>
        <translation>[icon]</translation>
    </message>
    <message>
        <source>[filesafe]</source>
        <translation>[filesafe]</translation>
    </message>
    <message>
        <source>[status]</source>
        <translation>[status]</translation>
    </message>
    <message>
        <source> (%1 of %2 MB)</source>
        <translation> (%1 von %2 MB)</translation>
    </message>
    <message>
        <source> (%1 of %2 KB)</source>
        <translation> (%1 von %2 KB)</translation>
    </message>
    <message>
        <source>SSL errors are ignored: the server is not verified</source>
        <translation>SSL-Fehler werden ignoriert: Der Server wird nicht überprüft</translation>
    </message>
    <message>
        <source>(2/5)</source>
        <translation>(2/5)</translation>
    </message>
    <message>
        <source>(3/5)</source>
        <translation>(3/5)</translation>
    </message>
    <message>
        <source>(4/5)</source>
        <translation>(4/5)</translation>
    </message>
    <message>
        <source>(5/5; %1%)</source>
        <translation>(5/5; %1 %)</translation>
    </message>
    <message>
        <source>(5/5)</source>
        <translation>(5/5)</translation>
    </message>
    <message>
        <source>Syncing</source>
        <translation>Synchronisation läuft</translation>
    </message>
    <message>
        <source>Sync canceled</source>
        <translation>Synchronisation abgebrochen</translation>
    </message>
    <message>
        <source>Sync failed</source>
        <translation>Synchronisation fehlgeschlagen</translation>
    </message>
    <message>
        <source>Last sync: </source>
        <translation>Letzte Synchronisation: </translation>
    </message>
    <message>
        <source>Last synchronisation: </source>
        <translation>Letzte Synchronisation: </translation>
    </message>
</context>
<context>
    <name>SuggestPasswordDialog</name>
    <message>
        <source>Generate Password</source>
        <translation>Passwort generieren</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Neu erzeugen</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Lowercase only</source>
        <translation>Nur Kleinbuchstaben</translation>
    </message>
    <message>
        <source>Use numbers</source>
        <translation>Ziffern verwenden</translation>
    </message>
    <message>
        <source>Use special characters</source>
        <translation>Sonderzeichen verwenden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Memorizable Password</source>
        <translation>Einprägsames Passwort</translation>
    </message>
    <message>
        <source>Random Password</source>
        <translation>Zufälliges Passwort</translation>
    </message>
</context>
<context>
    <name>SyncAction</name>
    <message>
        <source>${URL_FILE_NOT_SYNCING}</source>
        <translation>${URL_FILE_NOT_SYNCING}</translation>
    </message>
    <message>
        <source>${URL_QUOTA_EXCEEDED}</source>
        <translation>${URL_QUOTA_EXCEEDED}</translation>
    </message>
    <message>
        <source>undefined</source>
        <translation>undefiniert</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>resolve</source>
        <translation>Konflikt lösen</translation>
    </message>
    <message>
        <source>create local folder</source>
        <translation>lokalen Ordner erstellen</translation>
    </message>
    <message>
        <source>create remote folder</source>
        <translation>entfernten Ordner erstellen</translation>
    </message>
    <message>
        <source>download</source>
        <translation>herunterladen</translation>
    </message>
    <message>
        <source>upload</source>
        <translation>hochladen</translation>
    </message>
    <message>
        <source>delete local file</source>
        <translation>lokale Datei löschen</translation>
    </message>
    <message>
        <source>delete remote file</source>
        <translation>entfernte Datei löschen</translation>
    </message>
    <message>
        <source>delete local folder</source>
        <translation>lokalen Ordner löschen</translation>
    </message>
    <message>
        <source>delete remote folder</source>
        <translation>entfernten Ordner löschen</translation>
    </message>
    <message>
        <source>backup then download</source>
        <translation>sichern, dann herunterladen</translation>
    </message>
    <message>
        <source>invalid [%1]</source>
        <translation>ungültig [%1]</translation>
    </message>
</context>
<context>
    <name>SyncFileSafeView</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>[remote_path]</source>
        <translation>[remote_path]</translation>
    </message>
</context>
<context>
    <name>SyncHistoryView</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>from</source>
        <translation>von</translation>
    </message>
    <message>
        <source>d.M.yyyy H:mm</source>
        <translation>d.M.yyyy H:mm</translation>
    </message>
    <message>
        <source>to</source>
        <translation>bis</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Show today&apos;s activities</source>
        <translation>Zeige heutige Aktivitäten</translation>
    </message>
    <message>
        <source>Show yesterday&apos;s activities</source>
        <translation>Zeige gestrige Aktivitäten</translation>
    </message>
    <message>
        <source>Show last hour&apos;s activities</source>
        <translation>Zeige Aktivitäten der letzten Stunde</translation>
    </message>
    <message>
        <source>Show activities</source>
        <translation>Zeige Aktivitäten</translation>
    </message>
    <message>
        <source>Copy path to clipboard</source>
        <translation>Pfad in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Show &apos;%1&apos; in File Manager</source>
        <translation>&apos;%1&apos; in  File Manager öffnen</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>Safe: Item</source>
        <translation>Safe: Element</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Date/Time</source>
        <translation>Datum/Zeit</translation>
    </message>
</context>
<context>
    <name>UpgradeClientDialog</name>
    <message>
        <source>New ${APP_NAME} Version</source>
        <translation>Neue Version von ${APP_NAME}</translation>
    </message>
    <message>
        <source>[empty]</source>
        <translation>[empty]</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>&lt;b&gt;A new version of the ${APP_NAME} is available!&lt;/b&gt;&lt;br/&gt;&lt;br/&gt;${APP_NAME} %1 is now available - your ${APP_NAME} version ${APP_VERSION} is not supported anymore.&lt;br/&gt;&lt;br/&gt;Please download the new version.</source>
        <translation>&lt;b&gt;Eine neue Version von ${APP_NAME} ist verfügbar!&lt;/b&gt;&lt;br/&gt;&lt;br/&gt;${APP_NAME} %1 ist jetzt verfügbar – Ihre Version ${APP_VERSION} von ${APP_NAME} wird nicht mehr unterstützt.&lt;br/&gt;&lt;br/&gt;Bitte laden Sie die neue Version herunter.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&lt;b&gt;A new version of the ${APP_NAME} is available!&lt;/b&gt;&lt;br/&gt;&lt;br/&gt;${APP_NAME} %1 is now available - you have ${APP_VERSION}.&lt;br/&gt;&lt;br/&gt;Would you like to download it now?</source>
        <translation>&lt;b&gt;Eine neue Version von ${APP_NAME} ist verfügbar!&lt;/b&gt;&lt;br/&gt;&lt;br/&gt;${APP_NAME} %1 ist jetzt verfügbar – Sie haben ${APP_VERSION}.&lt;br/&gt;&lt;br/&gt;Möchten Sie die neue Version jetzt herunterladen?</translation>
    </message>
    <message>
        <source>${URL_DOWNLOAD}</source>
        <translation>${URL_DOWNLOAD}</translation>
    </message>
</context>
<context>
    <name>VeltoTwoFactorView</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>In order to use the Calvenor Corvane Client with the selected 2 factor authorisation, please verify yourself with one of your active TAN procedures.</source>
        <translation>Um den Calvenor Corvane Client mit der gewählten Zwei-Faktor-Authentifizierung zu nutzen, bestätigen Sie bitte Ihre Identität mit einem Ihrer aktiven TAN-Verfahren.</translation>
    </message>
    <message>
        <source>Please select a TAN procedure:</source>
        <translation>Bitte wählen Sie ein TAN-Verfahren:</translation>
    </message>
    <message>
        <source>photoTAN</source>
        <comment>Velto2FAView</comment>
        <translation>photoTAN</translation>
    </message>
    <message>
        <source>mobileTAN</source>
        <comment>Velto2FAView</comment>
        <translation>mobileTAN</translation>
    </message>
    <message>
        <source>iTAN</source>
        <comment>Velto2FAView</comment>
        <translation>iTAN</translation>
    </message>
    <message>
        <source>Enter TAN</source>
        <comment>Velto2FAView</comment>
        <translation>TAN eingeben</translation>
    </message>
    <message>
        <source>You have supplied an incorrect TAN.&lt;br/&gt; Please try again.</source>
        <translation>Sie haben eine falsche TAN eingegeben.&lt;br/&gt; Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <comment>Velto2FAView</comment>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Request TAN</source>
        <comment>Velto2FAView</comment>
        <translation>TAN anfordern</translation>
    </message>
    <message>
        <source>Confirm</source>
        <comment>Velto2FAView</comment>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>The TAN was sent to %1. Please enter the TAN in the form field:</source>
        <translation>Die TAN wurde an %1 gesendet. Bitte geben Sie die TAN in das Formularfeld ein:</translation>
    </message>
    <message>
        <source>Unable to display photoTAN</source>
        <translation>photoTAN kann nicht angezeigt werden</translation>
    </message>
    <message>
        <source>Please scan the graphic with your photoTAN app or photoTAN device. Then enter the TAN in the form field only if the details displayed on your smartphone or device are correct.</source>
        <translation>Bitte scannen Sie die Grafik mit Ihrer photoTAN-App oder Ihrem photoTAN-Lesegerät. Geben Sie die TAN nur dann in das Formularfeld ein, wenn die auf Ihrem Smartphone oder Gerät angezeigten Daten korrekt sind.</translation>
    </message>
    <message>
        <source>Please enter the TAN with the number %1 in the form field:</source>
        <translation>Bitte geben Sie die TAN mit der Nummer %1 in das Formularfeld ein:</translation>
    </message>
    <message>
        <source>The TAN could not be requested. Please try again or select another TAN procedure.</source>
        <translation>Die TAN konnte nicht angefordert werden. Bitte versuchen Sie es erneut oder wählen Sie ein anderes TAN-Verfahren.</translation>
    </message>
</context>
<context>
    <name>WifiSettingsDialog</name>
    <message>
        <source>WiFi synchronization settings</source>
        <translation>Wi-Fi Synchronisationseinstellungen</translation>
    </message>
    <message>
        <source>Automatically synchronize on newly discovered wireless networks</source>
        <translation>In neu erkannten Wi-Fi Netzen automatisch synchronisieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Automatically synchronize over network?</source>
        <translation>Automatisch synchronisieren?</translation>
    </message>
    <message>
        <source>Last connected</source>
        <translation>Zuletzt verbunden</translation>
    </message>
</context>
<context>
    <name>WizardView</name>
    <message>
        <source>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Your ${APP_NAME} is now on your computer&lt;/span&gt;&lt;/p&gt;&lt;p&gt;The ${APP_NAME} makes it easy to access all your ${SERVICE_NAME} data at any time. You can even choose which files should be synchronized and which should not.&lt;/p&gt;&lt;p&gt;Synchronized files and folders are stored on your computer and each change you make to them is (automatically) synchronized to your ${SERVICE_NAME}. Folders that have been synchronized by the client software have a folder icon containing the ${SERVICE_NAME} shield.&lt;/p&gt;&lt;p align=&quot;center&quot;&gt;&lt;img src=&quot;:/res/wizard/wiz_page1_marked_folders.png&quot;/&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;${APP_NAME} ist jetzt auf Ihrem Computer&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Mit ${APP_NAME} greifen Sie jederzeit bequem auf alle Ihre Daten in ${SERVICE_NAME} zu. Sie können sogar auswählen, welche Dateien synchronisiert werden sollen und welche nicht.&lt;/p&gt;&lt;p&gt;Synchronisierte Dateien und Ordner werden auf Ihrem Computer gespeichert, und jede Änderung daran wird (automatisch) mit Ihrem ${SERVICE_NAME} synchronisiert. Ordner, die vom Client synchronisiert werden, tragen ein Ordnersymbol mit dem Schild von ${SERVICE_NAME}.&lt;/p&gt;&lt;p align=&quot;center&quot;&gt;&lt;img src=&quot;:/res/wizard/wiz_page1_marked_folders_de.png&quot;/&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Set up synchronized folders&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Choose below which data you want to synchronize and where you would like to store them. If a local folder does not exist on your computer, ${APP_NAME} will automatically create it for you. Note: if you deselect a folder, then this folder will not be synchronized on your computer. This means that no corresponding folder will be created on your computer and the contents of that ${SERVICE_NAME} space will not be available.&lt;/p&gt;&lt;p&gt;You can change these settings at any time in the &quot;Synchronized Folders&quot; tab.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Synchronisierte Ordner einrichten&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Wählen Sie unten, welche Daten Sie synchronisieren und wo Sie sie speichern möchten. Existiert ein lokaler Ordner noch nicht auf Ihrem Computer, legt ${APP_NAME} ihn automatisch für Sie an. Hinweis: Wenn Sie die Auswahl eines Ordners aufheben, wird dieser Ordner nicht auf Ihrem Computer synchronisiert. Es wird dann kein entsprechender Ordner auf Ihrem Computer angelegt, und der Inhalt dieses Bereichs von ${SERVICE_NAME} ist nicht verfügbar.&lt;/p&gt;&lt;p&gt;Sie können diese Einstellungen jederzeit im Reiter „Synchronisierte Ordner“ ändern.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Synchronize automatically</source>
        <translation>Automatisch synchronisieren</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;The ${APP_NAME} at a glance&lt;/span&gt;&lt;/p&gt;&lt;p&gt;You can access the ${APP_NAME} at any time by clicking on the icon in the dock. You do not need to open the ${APP_NAME} dialog box, but you can instead work directly on your files and ${APP_NAME} will automatically synchronize them in the background.&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:/res/wizard/wiz_page3_menubar_icon.png&quot;/&gt;&lt;/p&gt;&lt;p&gt;In the &quot;Synchronized Folders&quot; tab, you can add or remove synchronized folders. If you no longer want a folder to be synchronized, you need to delete the synchronized folder in ${APP_NAME} before you delete the folder on your local storage. Otherwise the data in your ${SERVICE_NAME} will also be deleted.&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:/res/wizard/wiz_page3_tab_settings.png&quot;/&gt;&lt;/p&gt;&lt;p&gt;In the &quot;Activity&quot; screen, you can see any change that has been made in your ${APP_NAME} or on your computer. Double-click on an entry to directly open the file.&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:/res/wizard/wiz_page3_tab_activity.png&quot;/&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;${APP_NAME} auf einen Blick&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Sie erreichen ${APP_NAME} jederzeit über das Symbol im Dock. Sie müssen das Fenster von ${APP_NAME} nicht öffnen, sondern können direkt mit Ihren Dateien arbeiten; ${APP_NAME} synchronisiert sie automatisch im Hintergrund.&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:/res/wizard/wiz_page3_menubar_icon.png&quot;/&gt;&lt;/p&gt;&lt;p&gt;Im Reiter „Synchronisierte Ordner“ können Sie synchronisierte Ordner hinzufügen oder entfernen. Wenn ein Ordner nicht mehr synchronisiert werden soll, müssen Sie den synchronisierten Ordner in ${APP_NAME} entfernen, bevor Sie den Ordner auf Ihrem lokalen Speicher löschen. Andernfalls werden auch die Daten in Ihrem ${SERVICE_NAME} gelöscht.&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:/res/wizard/wiz_page3_tab_settings_de.png&quot;/&gt;&lt;/p&gt;&lt;p&gt;In der Ansicht „Aktivität“ sehen Sie jede Änderung, die in Ihrem ${APP_NAME} oder auf Ihrem Computer vorgenommen wurde. Doppelklicken Sie auf einen Eintrag, um die Datei direkt zu öffnen.&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:/res/wizard/wiz_page3_tab_activity_de.png&quot;/&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Introducing the Password Safe&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Now you can access all your passwords in a safe way using this client software. This means that you don&apos;t need to login anymore via web browser everytime you need a password.&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:/res/wizard/wiz_page4_pwdsafe_view.png&quot;/&gt;&lt;/p&gt;&lt;p&gt;From the &quot;Password Safe&quot; screen, you can now copy a username, or a password, and open web pages directly. You can search against all fields (even passwords!) and create, edit and delete passwords!&lt;/p&gt;&lt;p&gt;Since we take security very serious, the passwords are never on your computer, not even encrypted. Everytime you copy a password we automatically retrieve it from the ${SERVICE_NAME} server (encrypted) and decrypt it on the fly. Furthermore, the password will only stay a short time in your clipboard. We added a cleanup timer that will delete the clipboard after x seconds.&lt;/p&gt;&lt;p&gt;If you prefer not to use this feature, you can disable the Password Safe in the &quot;Settings&quot; tab.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Der Passwort Safe&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Mit diesem Client können Sie jetzt sicher auf alle Ihre Passwörter zugreifen. Sie müssen sich also nicht mehr jedes Mal über den Webbrowser anmelden, wenn Sie ein Passwort benötigen.&lt;/p&gt;&lt;p&gt;&lt;img src=&quot;:/res/wizard/wiz_page4_pwdsafe_view_de.png&quot;/&gt;&lt;/p&gt;&lt;p&gt;In der Ansicht „Passwort Safe“ können Sie einen Benutzernamen oder ein Passwort kopieren und Webseiten direkt öffnen. Sie können alle Felder durchsuchen (sogar Passwörter!) sowie Passwörter anlegen, bearbeiten und löschen!&lt;/p&gt;&lt;p&gt;Da wir Sicherheit sehr ernst nehmen, liegen die Passwörter nie auf Ihrem Computer, nicht einmal verschlüsselt. Jedes Mal, wenn Sie ein Passwort kopieren, rufen wir es (verschlüsselt) vom Server von ${SERVICE_NAME} ab und entschlüsseln es im Moment der Nutzung. Außerdem bleibt das Passwort nur kurze Zeit in Ihrer Zwischenablage: Ein Zeitgeber leert die Zwischenablage nach x Sekunden.&lt;/p&gt;&lt;p&gt;Wenn Sie diese Funktion nicht nutzen möchten, können Sie den Passwort Safe im Reiter „Einstellungen“ deaktivieren.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Setup finished&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Congratulations! You have successfully setup the ${APP_NAME}. Click &quot;Finish&quot; to start using ${APP_NAME}.&lt;/p&gt;&lt;p align=&quot;center&quot;&gt;&lt;img src=&quot;:/res/wizard/wiz_page5_client_apps.png&quot;/&gt;&lt;/p&gt;&lt;p&gt;Read our &lt;a href=&quot;${URL_HELP}&quot;&gt;Frequently Asked Questions&lt;/a&gt; for further information.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Einrichtung abgeschlossen&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Herzlichen Glückwunsch! Sie haben ${APP_NAME} erfolgreich eingerichtet. Klicken Sie auf „Fertigstellen“, um ${APP_NAME} zu verwenden.&lt;/p&gt;&lt;p align=&quot;center&quot;&gt;&lt;img src=&quot;:/res/wizard/wiz_page5_client_apps.png&quot;/&gt;&lt;/p&gt;&lt;p&gt;Weitere Informationen finden Sie in unseren &lt;a href=&quot;${URL_HELP}&quot;&gt;häufig gestellten Fragen&lt;/a&gt;.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Automatically start ${APP_NAME} at login</source>
        <translation>${APP_NAME} bei der Anmeldung automatisch starten</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Introduction to Local Encryption (1/3)&lt;/span&gt;&lt;/p&gt;&lt;p&gt;As an extra layer of security, the ${APP_NAME} is now able to store data on your machine in an encrypted form. Before you proceed to set up a locally encrypted folder, please read carefully the information on the following pages.&lt;/p&gt;&lt;p&gt;Locally encrypted data will only be available in a readable, decrypted format when the ${APP_NAME} is running. So it is highly recommended to allow the client to start automatically, when your computer performs a startup.&lt;/p&gt;&lt;p align=&quot;center&quot;&gt;&lt;img src=&quot;:/res/wizard/wiz_page6_encrypted_safe.png&quot;/&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Einführung in die lokale Verschlüsselung (1/3)&lt;/span&gt;&lt;/p&gt;&lt;p&gt;Als zusätzliche Sicherheitsebene kann ${APP_NAME} Daten jetzt verschlüsselt auf Ihrem Computer speichern. Bevor Sie einen lokal verschlüsselten Ordner einrichten, lesen Sie bitte die Informationen auf den folgenden Seiten sorgfältig durch.&lt;/p&gt;&lt;p&gt;Lokal verschlüsselte Daten sind nur dann in lesbarer, entschlüsselter Form verfügbar, wenn ${APP_NAME} läuft. Es wird daher dringend empfohlen, den Client beim Hochfahren Ihres Computers automatisch starten zu lassen.&lt;/p&gt;&lt;p align=&quot;center&quot;&gt;&lt;img src=&quot;:/res/wizard/wiz_page6_encrypted_safe_de.png&quot;/&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Introduction to Local Encryption (2/3)&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;What happens if I forget the password to my local user account?&lt;/span&gt;&lt;br/&gt;You lose access to the local copy of your data. However, the data is still available in your ${SERVICE_NAME} account and you can download it from there to any other local storage.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Can other users of my computer access my encrypted files?&lt;/span&gt;&lt;br/&gt;Other users of your computer will not have access to your data unless you provide them with your user account password. This also means that synchronizing the data to a NAS (network-attached-storage) or to a USB stick will make the data inaccessible on other machines.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Do I need to be online to access my locally encrypted data?&lt;/span&gt;&lt;br/&gt;No, it is not necessary to be online and logged in to the ${SERVICE_NAME} server to access your files in an unencrypted format, so you can still open, read and work with them while you are offline.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Which parts of my ${SERVICE_NAME} can I encrypt locally?&lt;/span&gt;&lt;br/&gt;When you sync a new safe (either your private safe or a team safe) you can decide whether you want to set up a normal folder or a locally encrypted folder. Be aware that once you have set up the local folder for a certain part of your ${SERVICE_NAME}, you cannot change its settings.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Einführung in die lokale Verschlüsselung (2/3)&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Was passiert, wenn ich das Passwort meines lokalen Benutzerkontos vergesse?&lt;/span&gt;&lt;br/&gt;Sie verlieren den Zugriff auf die lokale Kopie Ihrer Daten. Die Daten sind jedoch weiterhin in Ihrem Konto von ${SERVICE_NAME} verfügbar, und Sie können sie von dort auf jeden anderen lokalen Speicher herunterladen.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Können andere Benutzer meines Computers auf meine verschlüsselten Dateien zugreifen?&lt;/span&gt;&lt;br/&gt;Andere Benutzer Ihres Computers haben keinen Zugriff auf Ihre Daten, solange Sie ihnen nicht das Passwort Ihres Benutzerkontos geben. Das bedeutet auch, dass Daten, die Sie auf ein NAS (Network Attached Storage) oder einen USB-Stick synchronisieren, auf anderen Rechnern nicht lesbar sind.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Muss ich online sein, um auf meine lokal verschlüsselten Daten zuzugreifen?&lt;/span&gt;&lt;br/&gt;Nein, Sie müssen weder online noch beim Server von ${SERVICE_NAME} angemeldet sein, um unverschlüsselt auf Ihre Dateien zuzugreifen. Sie können sie also auch offline öffnen, lesen und bearbeiten.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Welche Teile meines ${SERVICE_NAME} kann ich lokal verschlüsseln?&lt;/span&gt;&lt;br/&gt;Wenn Sie einen neuen Safe synchronisieren (Ihren privaten Safe oder einen Team-Safe), können Sie entscheiden, ob Sie einen normalen oder einen lokal verschlüsselten Ordner einrichten. Beachten Sie: Sobald Sie den lokalen Ordner für einen Teil Ihres ${SERVICE_NAME} eingerichtet haben, können Sie seine Einstellungen nicht mehr ändern.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Introduction to Local Encryption (3/3)&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;How will my files appear if I set up a locally encrypted folder?&lt;/span&gt;&lt;br/&gt;If you set up a locally encrypted folder, the data in it will automatically be decrypted when you put in the password, which you use to unlock your computer. To you, the locally encrypted folder and files will appear normal: You can open, read and edit your files as before.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;What’s the added value to local encryption?&lt;/span&gt;&lt;br/&gt;If someone steals your computer, removes the hard drive from it and installs it in another machine, he/she would be able to access your data. This is not possible with locally encrypted data because the decryption key is stored securely in your account.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;How is the data encrypted locally?&lt;/span&gt;&lt;br/&gt;The data is encrypted by an AES 128bit encryption.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Can I encrypt a folder locally and change it to a regular folder later on?&lt;/span&gt;&lt;br/&gt;No, once a folder is set up as encrypted, it cannot be changed back to decrypted and vice versa. As a workaround, you can create a new sync folder.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Where are the keys to decrypt my stored data?&lt;/span&gt;&lt;br/&gt;The encryption keys are stored securely on your user account on your computer. Specifically, they are stored in your desktop keyring (Secret Service) and are not sent to the ${SERVICE_NAME} server.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;span style=&quot;${HTML_CAPTION}&quot;&gt;Einführung in die lokale Verschlüsselung (3/3)&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Wie erscheinen meine Dateien, wenn ich einen lokal verschlüsselten Ordner einrichte?&lt;/span&gt;&lt;br/&gt;Wenn Sie einen lokal verschlüsselten Ordner einrichten, werden die Daten darin automatisch entschlüsselt, sobald Sie das Passwort eingeben, mit dem Sie Ihren Computer entsperren. Für Sie erscheinen der lokal verschlüsselte Ordner und die Dateien ganz normal: Sie können Ihre Dateien wie gewohnt öffnen, lesen und bearbeiten.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Welchen Mehrwert bietet die lokale Verschlüsselung?&lt;/span&gt;&lt;br/&gt;Wenn jemand Ihren Computer stiehlt, die Festplatte ausbaut und in einen anderen Rechner einbaut, könnte er auf Ihre Daten zugreifen. Bei lokal verschlüsselten Daten ist das nicht möglich, da der Schlüssel zum Entschlüsseln sicher in Ihrem Konto gespeichert ist.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Wie werden die Daten lokal verschlüsselt?&lt;/span&gt;&lt;br/&gt;Die Daten werden mit AES (128 Bit) verschlüsselt.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Kann ich einen Ordner lokal verschlüsseln und später in einen normalen Ordner umwandeln?&lt;/span&gt;&lt;br/&gt;Nein. Ein als verschlüsselt eingerichteter Ordner kann nicht wieder in einen unverschlüsselten umgewandelt werden und umgekehrt. Sie können stattdessen einen neuen Synchronisationsordner anlegen.&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-weight:600;&quot;&gt;Wo werden die Schlüssel zum Entschlüsseln meiner Daten gespeichert?&lt;/span&gt;&lt;br/&gt;Die Schlüssel werden sicher in Ihrem Benutzerkonto auf Ihrem Computer gespeichert, genauer gesagt in Ihrem Desktop-Schlüsselbund (Secret Service). Sie werden nicht an den Server von ${SERVICE_NAME} gesendet.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>[page # of #]</source>
        <translation>[page # of #]</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
</context>
</TS>
