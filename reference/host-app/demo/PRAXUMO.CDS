<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0">
  <METADATA>
    <FIELDS>
      <FIELD attrname="IDTIPOIMPFIS" fieldtype="string" WIDTH="2"/>
    </FIELDS>
    <PARAMS/>
  </METADATA>
  <ROWDATA>
    <ROW IDTIPOIMPFIS="18"/>
  </ROWDATA>
</DATAPACKET>
