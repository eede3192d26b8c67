-- Registration database: every table of Regist.dat, Work.dat and .ivd files.
-- "number" fields are INTEGER, flags INTEGER holding -1/0 (True/False), texts TEXT.

CREATE TABLE tblTransList (
  fldTransNo INTEGER NOT NULL PRIMARY KEY,
  fldName TEXT,
  fldTel TEXT,
  fldLineType INTEGER DEFAULT 0,
  fldUseCount INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX fldTransNo ON tblTransList (fldTransNo);

CREATE TABLE tblTransInfo (
  fldGroupNo INTEGER NOT NULL,
  fldStepNo INTEGER NOT NULL,
  fldSelectNo TEXT,
  fldTransNo1 INTEGER DEFAULT 255,
  fldTransNo2 INTEGER DEFAULT 255,
  fldTransNo3 INTEGER DEFAULT 255,
  fldCall1To2 INTEGER DEFAULT 0,
  fldCall2To3 INTEGER DEFAULT 0,
  fldCallCh INTEGER DEFAULT 0,
  fldArrivalCh INTEGER DEFAULT 0,
  fldUse INTEGER DEFAULT 0,
  fldTransCut INTEGER DEFAULT 0,
  PRIMARY KEY (fldGroupNo, fldStepNo)
);

CREATE TABLE tblAnsTrans (
  fldGroupNo INTEGER NOT NULL PRIMARY KEY,
  fldGroupName TEXT,
  fldUse INTEGER DEFAULT 0,
  fldRegist INTEGER DEFAULT 0,
  fldMessage INTEGER DEFAULT 0
);

CREATE TABLE tblTree (
  fldID INTEGER NOT NULL,
  fldTreeNo INTEGER NOT NULL,
  fldGroupNo INTEGER NOT NULL,
  fldPatternNo INTEGER,
  fldStepNo INTEGER NOT NULL,
  fldGroupName TEXT,
  fldMode INTEGER DEFAULT 255,
  fldUse INTEGER DEFAULT 0,
  fldTransNo1 INTEGER DEFAULT 255,
  fldTransNo2 INTEGER DEFAULT 255,
  fldTransNo3 INTEGER DEFAULT 255,
  fldCall1To2 INTEGER DEFAULT 0,
  fldCall2To3 INTEGER DEFAULT 0,
  fldCallCh INTEGER DEFAULT 0,
  fldArrivalCh INTEGER DEFAULT 0,
  fldTransCut INTEGER DEFAULT 0,
  fldTel TEXT,
  PRIMARY KEY (fldTreeNo, fldGroupNo, fldPatternNo, fldStepNo)
);
CREATE INDEX fldID ON tblTree (fldID);

CREATE TABLE tblTree2F (
  fldId INTEGER NOT NULL,
  fldTreeNo INTEGER NOT NULL,
  fldGroupNo INTEGER NOT NULL,
  fldStepNo INTEGER NOT NULL,
  fldUse INTEGER DEFAULT 0,
  fldTransNo1 INTEGER DEFAULT 255,
  fldTransNo2 INTEGER DEFAULT 255,
  fldTransNo3 INTEGER DEFAULT 255,
  fldCall1To2 INTEGER DEFAULT 0,
  fldCall2To3 INTEGER DEFAULT 0,
  fldCallCh INTEGER DEFAULT 0,
  fldArrivalCh INTEGER DEFAULT 0,
  fldTransCut INTEGER DEFAULT 0,
  fldTel TEXT,
  PRIMARY KEY (fldTreeNo, fldGroupNo, fldStepNo)
);

CREATE TABLE tblDirect (
  fldItemNo INTEGER NOT NULL PRIMARY KEY,
  fldItemName TEXT,
  fldTransNo INTEGER DEFAULT 255,
  fldTransUse INTEGER DEFAULT 0,
  fldTransExist INTEGER DEFAULT 0,
  fldCallCh INTEGER DEFAULT 0,
  fldArrivalCh INTEGER DEFAULT 0
);

CREATE TABLE tblCS (
  fldItemNo INTEGER NOT NULL PRIMARY KEY,
  fldItemName TEXT,
  fldTransNo INTEGER DEFAULT 255,
  fldTransUse INTEGER DEFAULT 0
);

CREATE TABLE tblOutou (
  fldItemNo INTEGER NOT NULL PRIMARY KEY,
  fldItemName TEXT,
  fldTransNo INTEGER DEFAULT 255,
  fldTransUse INTEGER DEFAULT 0
);

CREATE TABLE tblSetting (
  fldSetType INTEGER NOT NULL,
  fldSetNo INTEGER NOT NULL PRIMARY KEY,
  fldOrder INTEGER NOT NULL,
  fldLineNo INTEGER,
  fldLineBoard INTEGER,
  fldValue INTEGER DEFAULT 0,
  fldData TEXT,
  fldTEL1 TEXT,
  fldTEL2 TEXT,
  fldTEL3 TEXT,
  fldTransName1 TEXT,
  fldTransName2 TEXT,
  fldTransName3 TEXT,
  fldTransNo1 INTEGER DEFAULT 255,
  fldTransNo2 INTEGER DEFAULT 255,
  fldTransNo3 INTEGER DEFAULT 255,
  fldCall1To2 INTEGER DEFAULT 0,
  fldCall2To3 INTEGER DEFAULT 0,
  fldShukeiGroup INTEGER,
  fldkind TEXT,
  fldItem TEXT,
  fldTipText TEXT
);
CREATE INDEX fldOrder ON tblSetting (fldOrder, fldLineNo);

CREATE TABLE tblTensouSetting (
  fldItemNo INTEGER NOT NULL PRIMARY KEY,
  fldModeNo INTEGER NOT NULL,
  fldSetNo INTEGER,
  fldItemName TEXT,
  fldValue INTEGER DEFAULT 0,
  fldTel TEXT,
  fldTipText TEXT
);

CREATE TABLE tblMessage (
  fldCh INTEGER NOT NULL PRIMARY KEY,
  fldName TEXT,
  fldComment TEXT,
  fldUse INTEGER DEFAULT 0,
  fldType INTEGER DEFAULT 0
);

CREATE TABLE tblModeUse (
  fldIVRUse INTEGER DEFAULT 0,
  fldSentakuUse INTEGER DEFAULT 0,
  fldTreeUse INTEGER DEFAULT 0,
  fldDirectUse INTEGER DEFAULT 0,
  fldMuzyoukenUse INTEGER DEFAULT 0,
  fldCSUse INTEGER DEFAULT 0,
  fldOutouUse INTEGER DEFAULT 0,
  fldTimerUse INTEGER DEFAULT 0
);

CREATE TABLE tblPassword (
  fldItemNo INTEGER NOT NULL PRIMARY KEY,
  fldPass TEXT,
  fldHontai INTEGER DEFAULT -1,
  fldMonitor INTEGER DEFAULT -1,
  fldModemonitor INTEGER DEFAULT -1,
  fldShukei INTEGER DEFAULT -1,
  fldPCside INTEGER DEFAULT -1,
  fldMsg INTEGER DEFAULT -1,
  fldCard INTEGER DEFAULT -1
);

CREATE TABLE tblSpare (
  fldItemNo INTEGER NOT NULL PRIMARY KEY,
  fldString TEXT,
  fldValue TEXT
);

CREATE TABLE tblLineGName (
  fldGroupNo INTEGER NOT NULL PRIMARY KEY,
  fldGroupName TEXT
);

CREATE TABLE tblDayPattern (
  fldNo INTEGER NOT NULL PRIMARY KEY,
  fldName TEXT,
  fldComment TEXT,
  fldUse INTEGER DEFAULT 0,
  fldStep INTEGER DEFAULT 0,
  fldError INTEGER DEFAULT 0
);

CREATE TABLE tblDayStep (
  fldPatternNo INTEGER NOT NULL,
  fldHour INTEGER NOT NULL,
  fldMinute INTEGER NOT NULL,
  fldStepMode INTEGER DEFAULT 255,
  fldMessage INTEGER DEFAULT 0
);
CREATE INDEX fldPatternTime ON tblDayStep (fldPatternNo, fldHour, fldMinute);

CREATE TABLE tblBase (
  fldWeek INTEGER NOT NULL PRIMARY KEY,
  fldPattern INTEGER DEFAULT 0
);

CREATE TABLE tblYear (
  fldType INTEGER NOT NULL DEFAULT 1,
  fldYear INTEGER,
  fldMonth INTEGER,
  fldDay INTEGER,
  fldPattern INTEGER DEFAULT 0,
  fldComment TEXT
);

CREATE TABLE tblSyukujitu (
  fldMonth INTEGER NOT NULL,
  fldDay INTEGER NOT NULL,
  fldName TEXT,
  fldSyukujitu INTEGER DEFAULT 255,
  fldMonday INTEGER DEFAULT 255,
  fldComment TEXT,
  PRIMARY KEY (fldMonth, fldDay)
);

CREATE TABLE tblSetUse (
  fldSetType INTEGER NOT NULL PRIMARY KEY,
  fldUse INTEGER DEFAULT 0,
  fldUseTimer INTEGER DEFAULT 0
);

CREATE TABLE tblGroupStep (
  fldGroupNo INTEGER,
  fldTransNo INTEGER
);

CREATE TABLE tblCardWrite (
  fldNo INTEGER
);

CREATE TABLE tblYearShow (
  fldNo INTEGER,
  fldYear INTEGER,
  fldMonth INTEGER,
  fldDay INTEGER,
  fldWeek INTEGER,
  fldPattern INTEGER,
  fldComment TEXT,
  fldSchedule INTEGER
);
