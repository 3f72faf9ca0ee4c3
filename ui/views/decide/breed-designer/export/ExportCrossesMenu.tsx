// "Export": the crosses as the results CSV, the crossing app's wishlist or BrAPI planned crosses, and where the
// file went.
import { FileDownIcon, Loader2Icon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { noticeText } from '@/shell/notice';
import { Button } from '@/shell/ui/button';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from '@/shell/ui/dropdown-menu';
import { CROSSES_FORMATS, type CrossesExport, type CrossesFormat } from './export-files';
import { useCrossesExport } from './use-crosses-export';

const FORMAT_LABELS: Record<CrossesFormat, string> = {
  results: 'Results with their settings (CSV)',
  wishlist: 'Wishlist for the crossing app (CSV)',
  brapi: 'BrAPI planned crosses (JSON)',
};

export function ExportCrossesMenu({
  label,
  disabled,
  build,
}: {
  /** The trigger's text: what is exported. */
  label: string;
  disabled: boolean;
  build: () => CrossesExport;
}) {
  const { t } = useTranslate();
  const { exporting, exported, exportAs } = useCrossesExport(build);
  return (
    <div className="flex flex-col items-end gap-1">
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button size="sm" variant="outline" disabled={exporting || disabled}>
            {exporting ? <Loader2Icon className="animate-spin" aria-hidden /> : <FileDownIcon aria-hidden />}
            {t(label)}
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          {CROSSES_FORMATS.map((format) => (
            <DropdownMenuItem key={format} onSelect={() => void exportAs(format)}>
              {t(FORMAT_LABELS[format])}
            </DropdownMenuItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      {exported !== null && (
        <p role="status" className="text-sm break-all text-muted-foreground">
          {noticeText(exported, t)}
        </p>
      )}
    </div>
  );
}
