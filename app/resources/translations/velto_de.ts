<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>VeltoTwoFactorView</name>
    <message>
        <source>LABEL_2FA_PHOTOTAN_LOCKED_TEXT</source>
        <translation>Sie haben dreimal in Folge eine falsche TAN eingegeben. Aus Sicherheitsgründen wurde das photoTAN-Verfahren gesperrt. Zum Entsperren wenden Sie sich bitte an Ihren Kundenservice oder rufen Sie +00 000 0000 0000 an.</translation>
    </message>
    <message>
        <source>LABEL_2FA_PHOTOTAN_UNSUPPORTED_TEXT</source>
        <translation>Bitte aktivieren Sie das photoTAN-Verfahren über den Menüpunkt „Sicherheitsverfahren“ in der linken Navigation. Alternativ wenden Sie sich bitte an Ihren Kundenbetreuer oder rufen Sie +00 000 0000 0000 an.</translation>
    </message>
    <message>
        <source>LABEL_2FA_MTAN_LOCKED_TEXT</source>
        <translation>Sie haben dreimal in Folge eine falsche TAN eingegeben. Aus Sicherheitsgründen wurde das mobileTAN-Verfahren gesperrt. Zum Entsperren wenden Sie sich bitte an Ihren Kundenservice oder rufen Sie +00 000 0000 0000 an.</translation>
    </message>
    <message>
        <source>LABEL_2FA_MTAN_UNSUPPORTED_TEXT</source>
        <translation>Bitte aktivieren Sie das mobileTAN-Verfahren über den Menüpunkt „Sicherheitsverfahren“ in der linken Navigation. Alternativ wenden Sie sich bitte an Ihren Kundenbetreuer oder rufen Sie +00 000 0000 0000 an.</translation>
    </message>
    <message>
        <source>LABEL_2FA_ITAN_LOCKED_TEMP_TEXT</source>
        <translation>Wenn Sie einen Auftrag mehrmals abbrechen, ohne eine TAN einzugeben, wird die TAN-Liste aus Sicherheitsgründen vorübergehend gesperrt.&lt;br /&gt;Unter „TAN verwalten“ gelangen Sie zum Dialog für die Entsperrung.</translation>
    </message>
    <message>
        <source>LABEL_2FA_ITAN_LOCKED_PERM_TEXT</source>
        <translation>Ihre TAN-Liste wurde aus Sicherheitsgründen dauerhaft gesperrt.&lt;br /&gt;Zum Entsperren wenden Sie sich bitte an Ihren Kundenservice oder rufen Sie +00 000 0000 0000 an.</translation>
    </message>
    <message>
        <source>LABEL_2FA_ITAN_UNSUPPORTED_TEXT</source>
        <translation>Bitte aktivieren Sie das iTAN-Verfahren über den Menüpunkt „Sicherheitsverfahren“ in der linken Navigation. Alternativ wenden Sie sich bitte an Ihren Kundenbetreuer oder rufen Sie +00 000 0000 0000 an.</translation>
    </message>
</context>
<context>
    <name>R9Application</name>
    <message>
        <source>Help: ${URL_HELP}</source>
        <translation>Hilfe: ${URL_HELP}</translation>
    </message>
</context>
<context>
    <name>MainView</name>
    <message>
        <source>File Safe</source>
        <translation>Persönlicher Safe</translation>
    </message>
</context>
<context>
    <name>MainSettingsView</name>
    <message>
        <source>A logout is necessary to %1 Password Safe</source>
        <translation>Eine Abmeldung ist nötig um den Passwort Safe zu %1.</translation>
    </message>
</context>
<context>
    <name>AddSettingView</name>
    <message>
        <source>Select the space - Team-Space or Private Safe - you would like to synchronize. In the next step, you will be able to configure advanced settings for the new item.</source>
        <translation>Wählen Sie den Persönlichen Safe, den Sie synchronisieren möchten. Im nächsten Schritt können Sie weitere Einstellungen dafür festlegen.</translation>
    </message>
    <message>
        <source>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the file safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by &lt;b&gt;yourself&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Do you want to replace that synchronization setting?</source>
        <translation>Der lokale Ordner „%1“ &lt;ul&gt;&lt;li&gt;wird bereits synchronisiert&lt;/li&gt;&lt;li&gt;oder enthält einen Ordner, der synchronisiert wird,&lt;/li&gt;&lt;li&gt;oder liegt in einem Ordner, der synchronisiert wird,&lt;/li&gt;&lt;/ul&gt;und zwar mit dem Persönlichen Safe &lt;b&gt;„%2“&lt;/b&gt;, den &lt;b&gt;Sie selbst&lt;/b&gt; verwenden. &lt;br/&gt;&lt;br/&gt;Möchten Sie diese Synchronisationseinstellung ersetzen?</translation>
    </message>
    <message>
        <source>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the file safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by ${SERVICE_NAME} user &lt;b&gt;&quot;%3&quot;&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Do you want to replace that synchronization setting?</source>
        <translation>Der lokale Ordner „%1“ &lt;ul&gt;&lt;li&gt;wird bereits synchronisiert&lt;/li&gt;&lt;li&gt;oder enthält einen Ordner, der synchronisiert wird,&lt;/li&gt;&lt;li&gt;oder liegt in einem Ordner, der synchronisiert wird,&lt;/li&gt;&lt;/ul&gt;und zwar mit dem Persönlichen Safe &lt;b&gt;„%2“&lt;/b&gt;, den der Benutzer &lt;b&gt;„%3“&lt;/b&gt; von ${SERVICE_NAME} verwendet. &lt;br/&gt;&lt;br/&gt;Möchten Sie diese Synchronisationseinstellung ersetzen?</translation>
    </message>
    <message>
        <source>When you sync a new safe (either your private safe or a team safe) you can decide whether you want to set up a normal folder or a locally encrypted folder. Be aware that once you have set up the local folder for a certain part of your ${SERVICE_NAME}, you cannot change its settings.</source>
        <translation>Wenn Sie Ihren Persönlichen Safe synchronisieren, können Sie entscheiden, ob Sie einen normalen oder einen lokal verschlüsselten Ordner einrichten. Beachten Sie: Sobald Sie den lokalen Ordner für einen Teil Ihres ${SERVICE_NAME} eingerichtet haben, können Sie seine Einstellungen nicht mehr ändern.</translation>
    </message>
    <message>
        <source>Failed to remove settings for filesafe %1</source>
        <translation>Die Einstellungen für den Persönlichen Safe %1 konnten nicht entfernt werden</translation>
    </message>
    <message>
        <source>Loading filesafe list...</source>
        <translation>Ihr Persönlicher Safe wird geladen ...</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Your last ${APP_NAME} session quit unexpectedly. Do you want to send us the crash report to help us improving ${APP_NAME}? The crash report does not contain any personal data from your ${SERVICE_NAME}.&lt;br/&gt;&lt;br/&gt;Clicking &quot;YES&quot; forwards you to the crash report. Please send the file ending in &quot;.dmp&quot; by e-mail to &lt;a href=&quot;mailto:${SUPPORT_EMAIL}?subject=Crash%20Dump%20Report&quot;&gt;${SUPPORT_EMAIL}&lt;/a&gt;.</source>
        <translation>Ihre letzte Sitzung von ${APP_NAME} wurde unerwartet beendet. Möchten Sie uns den Absturzbericht senden, um ${APP_NAME} zu verbessern? Der Absturzbericht enthält keine persönlichen Daten aus Ihrem ${SERVICE_NAME}.&lt;br/&gt;&lt;br/&gt;&lt;a href=&quot;#show-crash-report&quot;&gt;Zeigen Sie den Absturzbericht&lt;/a&gt; im Dateimanager an und senden Sie die Datei mit der Endung „.dmp“ per E-Mail an &lt;a href=&quot;mailto:${SUPPORT_EMAIL}?subject=Crash%20Dump%20Report&quot;&gt;${SUPPORT_EMAIL}&lt;/a&gt;.</translation>
    </message>
</context>
</TS>
