<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>R9Application</name>
    <message>
        <source>Help: ${URL_HELP}</source>
        <translation>Hilfe: ${URL_HELP}</translation>
    </message>
</context>
</TS>
