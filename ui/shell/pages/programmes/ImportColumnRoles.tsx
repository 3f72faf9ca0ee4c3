// Each listed file's columns with the role the import gives each, which the breeder may change.
import { useTranslate } from '@/i18n/language';
import type { ColumnListing } from '@/services/programme-service';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '@/shell/ui/table';
import {
  FIXED_ROLE_LABELS,
  listedRole,
  ROLE_OPTIONS,
  type ColumnDraft,
  type ColumnRole,
} from './import-columns';

interface ImportColumnRolesProps {
  listing: ColumnListing;
  draft: ColumnDraft;
  onRole: (column: string, role: ColumnRole) => void;
}

export function ImportColumnRoles({ listing, draft, onRole }: ImportColumnRolesProps) {
  const { t } = useTranslate();
  return (
    <>
      {listing.files.map((file) => (
        <Table key={file.role} aria-label={t('Columns of {file}', { file: file.file })}>
          <TableHeader>
            <TableRow>
              <TableHead scope="col">{file.file}</TableHead>
              <TableHead scope="col">{t('Role')}</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {file.columns.map((column) => {
              const fixed = FIXED_ROLE_LABELS[column.role];
              const role = draft.roles[column.name] ?? listedRole(column);
              return (
                <TableRow key={column.name}>
                  <TableCell className="font-mono text-xs">{column.name}</TableCell>
                  <TableCell>
                    {fixed ? (
                      t(fixed)
                    ) : (
                      <Select value={role} onValueChange={(chosen) => onRole(column.name, chosen)}>
                        <SelectTrigger size="sm" aria-label={t('Role of {column}', { column: column.name })}>
                          <SelectValue />
                        </SelectTrigger>
                        <SelectContent>
                          {ROLE_OPTIONS[file.role].map((option) => (
                            <SelectItem key={option.value} value={option.value}>
                              {t(option.label)}
                            </SelectItem>
                          ))}
                        </SelectContent>
                      </Select>
                    )}
                  </TableCell>
                </TableRow>
              );
            })}
          </TableBody>
        </Table>
      ))}
    </>
  );
}
