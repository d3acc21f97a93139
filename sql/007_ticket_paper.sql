-- How the pledge ticket and the receipt go on paper, beside the details they print: kept in
-- the database so every workstation prints the same. 0: the pawnshop's and the client's copy
-- on one A4 sheet; 1: one copy on an A5 sheet.

ALTER TABLE PAWNSHOP_DETAILS ADD TICKET_A5 SMALLINT DEFAULT 0 NOT NULL;

ALTER TABLE PAWNSHOP_DETAILS ADD CONSTRAINT CHK_PAWNSHOP_DETAILS_A5 CHECK (TICKET_A5 IN (0, 1));
