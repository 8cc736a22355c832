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
</TS>
