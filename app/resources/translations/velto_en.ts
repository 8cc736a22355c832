<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>VeltoTwoFactorView</name>
    <message>
        <source>LABEL_2FA_PHOTOTAN_LOCKED_TEXT</source>
        <translation>You entered a wrong TAN three consecutive times. For security reasons the photoTAN procedure has been locked. To unlock it, please contact your customer support or call +00 000 0000 0000.</translation>
    </message>
    <message>
        <source>LABEL_2FA_PHOTOTAN_UNSUPPORTED_TEXT</source>
        <translation>Please use the menu item &quot;security procedures&quot; in the left navigation to activate the photoTAN procedure. Alternatively, please contact your account manager or call +00 000 0000 0000.</translation>
    </message>
    <message>
        <source>LABEL_2FA_MTAN_LOCKED_TEXT</source>
        <translation>You entered a wrong TAN three consecutive times. For security reasons the mobileTAN procedure has been locked. To unlock it, please contact your customer support or call +00 000 0000 0000.</translation>
    </message>
    <message>
        <source>LABEL_2FA_MTAN_UNSUPPORTED_TEXT</source>
        <translation>Please use the menu item &quot;security procedures&quot; in the left navigation to activate the mobileTAN procedure. Alternatively, please contact your account manager or call +00 000 0000 0000.</translation>
    </message>
    <message>
        <source>LABEL_2FA_ITAN_LOCKED_TEMP_TEXT</source>
        <translation>If you cancel an order several times without entering a TAN, the TAN list will be temporally locked for security reasons.&lt;br /&gt;Please go to „TAN verwalten“ to  get to the unlocking dialogue.</translation>
    </message>
    <message>
        <source>LABEL_2FA_ITAN_LOCKED_PERM_TEXT</source>
        <translation>Your TAN list has been permanently locked for security reasons.&lt;br /&gt;To unlock it, please contact your customer support or call +00 000 0000 0000.</translation>
    </message>
    <message>
        <source>LABEL_2FA_ITAN_UNSUPPORTED_TEXT</source>
        <translation>Please use the menu item &quot;security procedures&quot; in the left navigation to activate the iTAN procedure. Alternatively, please contact your account manager or call +00 000 0000 0000.</translation>
    </message>
</context>
<context>
    <name>R9Application</name>
    <message>
        <source>Help: ${URL_HELP}</source>
        <translation>Help: ${URL_HELP}</translation>
    </message>
</context>
<context>
    <name>MainView</name>
    <message>
        <source>File Safe</source>
        <translation>Personal Safe</translation>
    </message>
</context>
<context>
    <name>AddSettingView</name>
    <message>
        <source>Select the space - Team-Space or Private Safe - you would like to synchronize. In the next step, you will be able to configure advanced settings for the new item.</source>
        <translation>Select the Personal Safe you would like to synchronize. In the next step, you will be able to configure advanced settings for it.</translation>
    </message>
    <message>
        <source>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the file safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by &lt;b&gt;yourself&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Do you want to replace that synchronization setting?</source>
        <translation>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the personal safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by &lt;b&gt;yourself&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Do you want to replace that synchronization setting?</translation>
    </message>
    <message>
        <source>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the file safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by ${SERVICE_NAME} user &lt;b&gt;&quot;%3&quot;&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Do you want to replace that synchronization setting?</source>
        <translation>The local folder &quot;%1&quot; &lt;ul&gt;&lt;li&gt;is already synchronized&lt;/li&gt;&lt;li&gt;or contains a folder which is synchronized&lt;/li&gt;&lt;li&gt;or is within a folder which is synchronized&lt;/li&gt;&lt;/ul&gt;with the personal safe &lt;b&gt;&quot;%2&quot;&lt;/b&gt; used by ${SERVICE_NAME} user &lt;b&gt;&quot;%3&quot;&lt;/b&gt;. &lt;br/&gt;&lt;br/&gt;Do you want to replace that synchronization setting?</translation>
    </message>
    <message>
        <source>When you sync a new safe (either your private safe or a team safe) you can decide whether you want to set up a normal folder or a locally encrypted folder. Be aware that once you have set up the local folder for a certain part of your ${SERVICE_NAME}, you cannot change its settings.</source>
        <translation>When you sync your Personal Safe you can decide whether you want to set up a normal folder or a locally encrypted folder. Be aware that once you have set up the local folder for a certain part of your ${SERVICE_NAME}, you cannot change its settings.</translation>
    </message>
</context>
<context>
    <name>CrashReportDialog</name>
    <message>
        <source>Your last ${APP_NAME} session quit unexpectedly. Do you want to send us the crash report to help us improving ${APP_NAME}? The crash report does not contain any personal data from your ${SERVICE_NAME}.&lt;br/&gt;&lt;br/&gt;Clicking &quot;YES&quot; forwards you to the crash report. Please send the file ending in &quot;.dmp&quot; by e-mail to &lt;a href=&quot;mailto:${SUPPORT_EMAIL}?subject=Crash%20Dump%20Report&quot;&gt;${SUPPORT_EMAIL}&lt;/a&gt;.</source>
        <translation>Your last ${APP_NAME} session quit unexpectedly. Do you want to send us the crash report to help us improving ${APP_NAME}? The crash report does not contain any personal data from your ${SERVICE_NAME}.&lt;br/&gt;&lt;br/&gt;&lt;a href=&quot;#show-crash-report&quot;&gt;Show the crash report&lt;/a&gt; in the file manager and send the file ending in &quot;.dmp&quot; by e-mail to &lt;a href=&quot;mailto:${SUPPORT_EMAIL}?subject=Crash%20Dump%20Report&quot;&gt;${SUPPORT_EMAIL}&lt;/a&gt;.</translation>
    </message>
</context>
</TS>
