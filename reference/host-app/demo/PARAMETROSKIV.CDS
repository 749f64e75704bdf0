<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0">
  <METADATA>
    <FIELDS>
      <FIELD attrname="IDESQUEMA" fieldtype="string" WIDTH="10"/>
      <FIELD attrname="IDGERAARQVNDRIO" fieldtype="string" WIDTH="1"/>
    </FIELDS>
    <PARAMS/>
  </METADATA>
  <ROWDATA>
    <ROW IDESQUEMA="0001" IDGERAARQVNDRIO="S"/>
  </ROWDATA>
</DATAPACKET>
