/*
 * Sets out how the desk talks to PostgreSQL behind the SqlDialect interface. Methods that take a
 * Con3 work on the connection given for that call, while the expression, literal and prefix
 * methods take none and return SQL text built from their arguments, for the caller to place in a
 * statement. The class declares no fields of its own, so whatever a call needs must come in
 * through its parameters.
 */
#pragma once
#include "foundation/sqldialect.h"

// The server engine: the desk's tables in their own schema on the search path.
class PostgresDialect final : public SqlDialect {
public:
    // Takes the Qt database handle and the settings, not a Con3 as prepareSession and begin do, so
    // nothing here can rely on an open desk session.
    void configure(QSqlDatabase& db, const ConnectionSettings& settings) const override;
    void prepareSession(Con3& con) const override;
    void begin(Con3& con) const override;

    // PostgreSQL folds unquoted names to lower case, so a name handed over in upper case does not
    // match the catalog's spelling as it stands.
    bool tableExists(Con3& con, const QString& upperName) const override;
    bool columnExists(Con3& con, const QString& table, const QString& column) const override;
    bool sequenceExists(Con3& con, const QString& upperName) const override;
    QStringList tableNames(Con3& con) const override;
    QStringList columnNames(Con3& con, const QString& table) const override;
    bool packageExists(Con3& con, const QString& name) const override;
    QList<std::pair<QString, QString>> declaredColumns(Con3& con, const QString& table) const override;
    bool uniqueIndexExists(Con3& con, const QString& table, const QString& index) const override;
    bool indexExists(Con3& con, const QString& table) const override;
    QList<IndexColumn> indexColumns(Con3& con, const QString& table) const override;
    // The caller owns the result. openPostgresGuarded has the same shape: the desk's connection
    // goes in, and a separate one for typed queries comes out.
    std::unique_ptr<GuardedConnection> openGuarded(Con3& con) const override;

    void createSequence(Con3& con) const override;
    qint64 nextSequenceValue(Con3& con) const override;
    std::vector<qint64> takeSerials(Con3& con, qint64 rows) const override;
    QString serialExpression(Con3& con, qint64 rows, const QString& orderBy) const override;
    QString serialsInStoredOrder(Con3& con, const QString& table, const QString& alias, const QString& where,
                                 const QVariantList& params, qint64 rows) const override;

    void truncateTable(Con3& con, const QString& table) const override;
    void emptyWorkTable(Con3& con, const QString& table) const override;
    void createEmptyCopy(Con3& con, const QString& source, const QString& newTable) const override;
    void alterColumnType(Con3& con, const QString& table, const QString& column, const QString& type) const override;
    QString tempTable(const QString& name) const override;
    // Returns the statement as text and takes no connection, so unlike createSequence it changes
    // nothing until the caller runs it.
    QString createTempIndex(const QString& index, const QString& table, const QStringList& columns,
                            bool unique) const override;
    std::unique_ptr<BulkInserter> bulkInsert(Con3& con, const QString& table,
                                             const QStringList& columns) const override;
    // grantReading takes this lock inside its transaction and before it reads the privileges; an
    // implementation has to work in that position.
    void lockExclusive(Con3& con, const QString& key) const override;
    // The caller owns the reader. It is given con by reference, so con has to outlive any reader
    // that goes on using it.
    std::unique_ptr<BulkReader> bulkRead(Con3& con, const QString& select) const override;
    std::unique_ptr<BinaryReader> binaryRead(Con3& con, const QString& select, int columns) const override;
    std::unique_ptr<BinaryInserter> binaryInsert(Con3& con, const QString& table,
                                                 const QStringList& columns) const override;
    bool readsInBulk() const override { return true; }
    // An empty optional means that there is no figure, which is not the same as a planned count of
    // 0; callers must tell the two apart.
    std::optional<qint64> plannedRows(Con3& con, const QString& table) const override;
    void analyze(Con3& con, const QStringList& tables) const override;
    void analyzeSample(Con3& con, const QString& table) const override;
    void markRowsVisible(Con3& con, const QStringList& tables) const override;
    void withoutOwnWorkers(Con3& con) const override;
    void withoutCompilingInTransaction(Con3& con) const override;

    QString autoNumberedKeyType() const override;

    QString addDaysExpr(const QString& dateExpr, const QString& daysExpr) const override;
    QString currentDateExpr() const override;
    QString likeExpr(const QString& lhs, const QString& pattern) const override;
    QString bytewiseExpr(const QString& expr) const override;
    QString textLiteral(const QString& text) const override;
    bool hasCoveringIndexes() const override;
    // The two lists have different roles in a PostgreSQL index: the order of the key columns
    // decides which searches it serves, while included columns are only stored beside the key.
    QString indexColumnsSql(const QStringList& key, const QStringList& included) const override;
    QString dateLiteral(const QDate& date) const override;
    QString roundedExpr(const QString& expr, int places) const override;
    QString decimalSum(const QStringList& factors) const override;
    QString decimalProduct(const QStringList& factors) const override;
    QString decimalAddition(const QStringList& terms) const override;
    QString decimalDifference(const QString& a, const QString& b) const override;
    QString decimalQuotient(const QString& a, const QString& b) const override;
    QString linkPrefix(const QString& linkName) const override;
    // An empty optional and an empty string are different answers here, so test has_value() and
    // not the text.
    std::optional<QString> reachLink(Con3& con, const QString& name, const ConnectionSettings& link) const override;
    QString schemaPrefix(const QString& schema, const QString& databasePrefix) const override;
    QString dateParameter() const override;
    QString numberParameter() const override;
    QString secondsAfterExpr(const QDate& epoch, const QString& secondsExpr) const override;

    void dropPackage(Con3& con, const QString& name) const override;
    void createRoutine(Con3& con, const PackageRoutine& routine) const override;
    QString routineCall(const QString& package, const QString& routine, int arguments) const override;
    QString routineStoredNumber(const QString& expr, int precision, int scale, const QString& column) const override;
    std::optional<EngineProgram> exportSchema(Con3& con, const QString& file, const QString& table) const override;
    QString serverDescription(Con3& con) const override;
};
