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
</TS>
